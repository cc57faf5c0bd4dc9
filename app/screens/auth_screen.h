#pragma once

#include <QWidget>

class AuthProvider;

// The screen shown whenever nobody is signed in.
class AuthScreen : public QWidget {
    Q_OBJECT
public:
    explicit AuthScreen(AuthProvider& auth, QWidget* parent = nullptr);

private:
    AuthProvider& m_auth;
};
