/*
 * Runs Google sign-in through a browser flow, with a nonce that the server hands out first.
 * signIn() asks the server for the nonce, gives it to the chooser and returns the chooser's
 * account; signing out, cancelling and the browser signals pass straight through.
 */
#include "pg_google_sign_in.h"

#include "pg_connection.h"

#include <app/utils/errors.h>

#include <QPointer>

PgGoogleSignIn::PgGoogleSignIn(PgConnection& connection, std::unique_ptr<BrowserSignIn> chooser,
                               QObject* parent)
    : GoogleSignIn(parent)
    , m_connection(connection)
    , m_chooser(std::move(chooser)) {
    connect(m_chooser.get(), &GoogleSignIn::waitingForBrowser, this,
            &GoogleSignIn::waitingForBrowser);
    connect(m_chooser.get(), &GoogleSignIn::browserWaitFinished, this,
            &GoogleSignIn::browserWaitFinished);
}

QCoro::Task<std::optional<GoogleAccount>> PgGoogleSignIn::signIn() {
    QPointer self(this);
    QByteArray nonce;
    try {
        auto ask = m_connection.run({{"SELECT CASE WHEN lumera.google_sign_in_offered() "
                                      "THEN lumera.google_nonce() END",
                                      {}}});
        const auto results = co_await ask;
        // The CASE has no ELSE, so a server that does not offer the sign-in gives NULL; this ends
        // as an empty nonce and is refused below.
        nonce = results.value(0).rows.value(0).value(0);
    } catch (const DatabaseError& e) {
        throw AuthError(QStringLiteral("network-request-failed"), e.message());
    }
    if (nonce.isEmpty())
        throw AuthError(QStringLiteral("operation-not-allowed"),
                        QStringLiteral("This server does not offer Google sign-in; sign in with "
                                       "e-mail and password."));
    if (!self)
        co_return std::nullopt;
    // The nonce must be set before signIn() starts the flow that uses it.
    self->m_chooser->setNextNonce(nonce);
    auto choose = self->m_chooser->signIn();
    co_return co_await choose;
}

QCoro::Task<> PgGoogleSignIn::signOut() {
    auto forget = m_chooser->signOut();
    co_await forget;
}

void PgGoogleSignIn::cancel() {
    m_chooser->cancel();
}
