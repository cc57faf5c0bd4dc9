#pragma once

#include <platform/common/browser_sign_in.h>

#include <app/services/google_sign_in.h>

#include <memory>

class PgConnection;

// Google sign-in in server mode: the server, not this program, must check the ID token.
// The server issues the sign-in's single-use nonce, which the browser flow sends to Google
// and the ID token must carry back. A server that cannot check tokens (no PL/Python there,
// or not configured) says so before the user is sent through the browser for nothing: it
// fails with "operation-not-allowed".
class PgGoogleSignIn : public GoogleSignIn {
    Q_OBJECT
public:
    PgGoogleSignIn(PgConnection& connection, std::unique_ptr<BrowserSignIn> chooser,
                   QObject* parent = nullptr);

    QCoro::Task<std::optional<GoogleAccount>> signIn() override;
    QCoro::Task<> signOut() override;
    void cancel() override;

private:
    PgConnection& m_connection;
    std::unique_ptr<BrowserSignIn> m_chooser;
};
