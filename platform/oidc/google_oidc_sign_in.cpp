/*
 * Runs one browser sign-in as a coroutine, from endpoint discovery to the tokens. signIn() opens a
 * local listener, sends the browser to authorizationUrl(), waits for the redirect and has redeem()
 * exchange the returned code. One Request carries the state, nonce, verifier and redirect address
 * through these steps, so that the later ones match what the browser was sent with. The object may
 * be destroyed during a wait, so signIn() checks `self` before it touches members again. A
 * decline, a timeout or a cancel gives no account, while other failures throw.
 */
#include "google_oidc_sign_in.h"

#include "jwt.h"
#include "loopback_redirect_listener.h"
#include "pkce.h"

#include <platform/common/google_sign_in_errors.h>

#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QDesktopServices>
#include <QRegularExpression>
#include <utility>

namespace {

const QString Scopes = QStringLiteral("openid email profile");

AuthError refused(const QString& why) {
    return AuthError(QStringLiteral("google-sign-in-failed"),
                     QStringLiteral("Google did not complete the sign-in: %1.").arg(why));
}

// An OAuth error code as sent back; anything else is not repeated to the user.
QString oauthError(const QString& code) {
    // The form needs at least one character, so a reply without an error code also reads as
    // "unknown error".
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
    return form.match(code).hasMatch() ? code : QStringLiteral("unknown error");
}

} // namespace

// The discovery reads the issuer from m_settings, not from the parameter, which has been moved
// from by then. This relies on m_settings being declared before m_discovery.
GoogleOidcSignIn::GoogleOidcSignIn(GoogleSettings settings, QObject* parent)
    : BrowserSignIn(parent)
    , m_settings(std::move(settings))
    , m_discovery(m_settings.issuer)
    , m_openBrowser([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

QCoro::Task<std::optional<GoogleAccount>> GoogleOidcSignIn::signIn() {
    if (!m_settings.isConfigured())
        throw googleSignInNotConfigured();
    QPointer self(this);
    auto discover = m_discovery.endpoints();
    const OidcEndpoints endpoints = co_await discover;
    if (!self)
        co_return std::nullopt;

    // A new sign-in replaces one still waiting (its browser tab was probably lost).
    cancel();
    // Taking the preset nonce also clears it, so it serves one sign-in and the following one gets
    // a random token.
    QByteArray nonce = std::exchange(m_nextNonce, {});
    if (nonce.isEmpty())
        nonce = Pkce::randomToken();
    // The redirect address stays empty until the listener runs and can tell it.
    Request request{Pkce::randomToken(), nonce, Pkce::randomToken(), {}};
    LoopbackRedirectListener listener(request.state);
    // Listening starts before the browser opens, so that even an immediate redirect finds the port
    // open.
    if (!listener.listen())
        throw AuthError(QStringLiteral("internal-error"),
                        QStringLiteral("Lumera could not open a local port for the sign-in."));
    request.redirectUri = listener.redirectUri();
    if (!m_openBrowser(authorizationUrl(endpoints, request)))
        throw AuthError(QStringLiteral("web-browser-unavailable"),
                        QStringLiteral("No web browser could be opened for the Google sign-in."));
    // The listener lives in this coroutine, and the QPointer clears itself when it is destroyed.
    // cancel() has something to stop only from here on.
    m_listener = &listener;
    emit waitingForBrowser();
    auto waiting = listener.wait(m_timeout);
    const std::optional<QUrlQuery> answer = co_await waiting;
    if (!self)
        co_return std::nullopt;
    // Emitted for an answer, a timeout and a cancel alike, so whoever reacted to
    // waitingForBrowser() is told of the end in each case.
    emit browserWaitFinished();
    if (!answer)
        co_return std::nullopt;

    const QString error = answer->queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    if (error == QLatin1String("access_denied"))
        co_return std::nullopt; // the user declined in the browser: a cancelled chooser
    if (!error.isEmpty())
        throw refused(oauthError(error));
    // Full decoding undoes the percent escapes: a code that arrives as 4%2Fabc is redeemed as
    // 4/abc.
    const QString code = answer->queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty())
        throw refused(QStringLiteral("no authorization code came back"));
    auto redeem = this->redeem(endpoints, request, code);
    GoogleAccount account = co_await redeem;
    // The account is returned even if this object is gone; only the hint is lost. An empty e-mail
    // clears the hint, so the next sign-in asks for an account.
    if (self)
        m_loginHint = account.email;
    co_return account;
}

QCoro::Task<> GoogleOidcSignIn::signOut() {
    // Forgets the hint only: nothing is sent to Google, and tokens already handed out are not
    // revoked.
    m_loginHint.clear();
    co_return;
}

void GoogleOidcSignIn::cancel() {
    if (m_listener)
        m_listener->stop();
}

QUrl GoogleOidcSignIn::authorizationUrl(const OidcEndpoints& endpoints,
                                        const Request& request) const {
    // Starts from the endpoint's own query, because setQuery() below replaces the whole query and
    // would drop parameters already there.
    QUrlQuery query(endpoints.authorization);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), m_settings.clientId);
    query.addQueryItem(QStringLiteral("redirect_uri"), request.redirectUri.toString());
    query.addQueryItem(QStringLiteral("scope"), Scopes);
    query.addQueryItem(QStringLiteral("state"), QString::fromLatin1(request.state));
    query.addQueryItem(QStringLiteral("nonce"), QString::fromLatin1(request.nonce));
    // Only the challenge passes through the browser. The verifier it was made from follows in the
    // token request, which ties the code to this sign-in.
    query.addQueryItem(QStringLiteral("code_challenge"),
                       QString::fromLatin1(Pkce::challenge(request.verifier)));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    if (m_loginHint.isEmpty())
        query.addQueryItem(QStringLiteral("prompt"), QStringLiteral("select_account"));
    else
        query.addQueryItem(QStringLiteral("login_hint"), m_loginHint);
    QUrl url = endpoints.authorization;
    url.setQuery(query);
    return url;
}

QCoro::Task<GoogleAccount> GoogleOidcSignIn::redeem(OidcEndpoints endpoints, Request request,
                                                    QString code) {
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    form.addQueryItem(QStringLiteral("code"), code);
    // Must be the same address as in the authorization request, or the token endpoint refuses the
    // code.
    form.addQueryItem(QStringLiteral("redirect_uri"), request.redirectUri.toString());
    form.addQueryItem(QStringLiteral("client_id"), m_settings.clientId);
    form.addQueryItem(QStringLiteral("code_verifier"), QString::fromLatin1(request.verifier));
    if (!m_settings.clientSecret.isEmpty())
        form.addQueryItem(QStringLiteral("client_secret"), m_settings.clientSecret);
    // After this wait only the reply and the parameters are used, no members. The parameters are
    // taken by value so that they last across it.
    auto post = m_discovery.http().postForm(endpoints.token, form);
    const JsonReply reply = co_await post;
    if (reply.status != 200)
        throw refused(oauthError(reply.body.value(QLatin1String("error")).toString()));

    GoogleAccount account;
    account.accessToken = reply.body.value(QLatin1String("access_token")).toString();
    account.idToken = reply.body.value(QLatin1String("id_token")).toString();
    // Goes along with the ID token so that its verifier can compare it with the token's nonce
    // claim.
    account.nonce = QString::fromLatin1(request.nonce);
    // Only the ID token is required; a missing access token is left as an empty string.
    if (account.idToken.isEmpty())
        throw refused(QStringLiteral("no ID token came back"));
    // Only a hint for the next sign-in: the accounts verify the token before trusting it.
    if (const std::optional<Jwt> token = Jwt::parse(account.idToken.toLatin1()))
        account.email = token->claims.value(QLatin1String("email")).toString();
    qCInfo(lcAuth) << "Google sign-in completed in the browser";
    co_return account;
}
