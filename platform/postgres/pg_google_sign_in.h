#pragma once

#include <app/services/google_sign_in.h>

#include <memory>

class PgConnection;

// Google sign-in in server mode: the server, not this program, must check the ID token.
// A server that cannot (no PL/Python there) is asked first, so that the user is not sent
// through the browser for nothing: it fails with "operation-not-allowed".
class PgGoogleSignIn : public GoogleSignIn {
    Q_OBJECT
public:
    PgGoogleSignIn(PgConnection& connection, std::unique_ptr<GoogleSignIn> chooser,
                   QObject* parent = nullptr);

    QCoro::Task<std::optional<GoogleAccount>> signIn() override;
    QCoro::Task<> signOut() override;
    void cancel() override;

private:
    PgConnection& m_connection;
    std::unique_ptr<GoogleSignIn> m_chooser;
};
