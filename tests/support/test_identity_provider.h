#pragma once

#include "test_http_server.h"

#include <platform/oidc/google_settings.h>

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <openssl/types.h>

// The Google user who signs in at the test identity provider.
struct TestGoogleUser {
    QString subject;
    QString email;
    QString name;
    QString picture;
};

// An OpenID Connect provider on the loopback interface, for tests that must never reach
// the internet: its own RSA key (made with OpenSSL), a discovery document, a key set, an
// authorization endpoint that signs the current user in at once and redirects back, and
// a token endpoint that checks the code, the redirect, the client and the PKCE verifier.
// Knobs make it misbehave the ways a hostile or broken provider could.
class TestIdentityProvider : public QObject {
    Q_OBJECT
public:
    static inline const QString ClientId = QStringLiteral("lumera-test.apps.example");
    static inline const QString ClientSecret = QStringLiteral("s3cret+with&odd=chars");

    enum class Signature { Valid, Corrupted, None };

    explicit TestIdentityProvider(QObject* parent = nullptr);
    ~TestIdentityProvider() override;

    QString issuer() const { return m_http.baseUrl(); }
    GoogleSettings settings() const { return {issuer(), ClientId, ClientSecret}; }

    // Who signs in at the authorization endpoint.
    TestGoogleUser user{QStringLiteral("110248495921238986420"), QStringLiteral("ada@example.com"),
                        QStringLiteral("Ada Lovelace"),
                        QStringLiteral("https://example.com/ada.png")};

    // Misbehaviour.
    std::function<void(QJsonObject& header, QJsonObject& claims)> tweakIdToken;
    Signature signature = Signature::Valid;
    bool redirectWithWrongState = false;
    bool denyAccess = false; // the user declines in the browser

    // A new signing key with a new key id; the key set then holds only the new one.
    void rotateKey();

    // What it saw.
    int jwksRequests = 0;
    int tokenRequests = 0;
    QUrlQuery lastAuthorization;
    QUrlQuery lastTokenRequest;

    // A signed ID token for the current user, as the token endpoint issues it.
    QByteArray idToken(const QString& nonce) const;

private:
    struct Grant {
        QString redirectUri;
        QString challenge;
        QString nonce;
    };

    TestHttpResponse handle(const TestHttpRequest& request);
    TestHttpResponse discovery() const;
    TestHttpResponse jwks();
    TestHttpResponse authorize(const QUrlQuery& query);
    TestHttpResponse token(const QByteArray& body);

    TestHttpServer m_http;
    std::shared_ptr<EVP_PKEY> m_key;
    QString m_keyId;
    int m_keyNumber = 0;
    QHash<QString, Grant> m_grants; // by authorization code, each used once
};
