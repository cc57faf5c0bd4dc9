#pragma once

#include "google_settings.h"
#include "oidc_discovery.h"

#include <platform/common/browser_sign_in.h>

#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>

class LoopbackRedirectListener;

// Google sign-in for a desktop program (OAuth 2.0 for native apps, RFC 8252): the
// authorization code flow in the user's browser with PKCE (S256), a loopback redirect,
// and a fresh `state` and `nonce` per sign-in. While the browser is open it emits
// waitingForBrowser(); cancel(), or no answer within the timeout, gives no account. The
// chosen account's e-mail is the hint of the next sign-in until signOut(); without one,
// Google asks which account to use.
class GoogleOidcSignIn : public BrowserSignIn {
    Q_OBJECT
public:
    // Shows a web page; false when no browser could be started.
    using BrowserOpener = std::function<bool(const QUrl&)>;
    static constexpr std::chrono::minutes DefaultTimeout{5};

    explicit GoogleOidcSignIn(GoogleSettings settings, QObject* parent = nullptr);

    // The system browser unless replaced.
    void setBrowserOpener(BrowserOpener open) { m_openBrowser = std::move(open); }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    // The nonce of the next sign-in only, when whoever checks the ID token issues it.
    void setNextNonce(const QByteArray& nonce) override { m_nextNonce = nonce; }

    QCoro::Task<std::optional<GoogleAccount>> signIn() override;
    QCoro::Task<> signOut() override;
    void cancel() override;

private:
    struct Request {
        QByteArray state;
        QByteArray nonce;
        QByteArray verifier;
        QUrl redirectUri;
    };

    QUrl authorizationUrl(const OidcEndpoints& endpoints, const Request& request) const;
    QCoro::Task<GoogleAccount> redeem(OidcEndpoints endpoints, Request request, QString code);

    GoogleSettings m_settings;
    OidcDiscovery m_discovery;
    BrowserOpener m_openBrowser;
    std::chrono::milliseconds m_timeout = DefaultTimeout;
    QPointer<LoopbackRedirectListener> m_listener; // while a sign-in waits for the browser
    QString m_loginHint;                           // the chosen account's e-mail, until sign-out
    QByteArray m_nextNonce;
};
