/*
 * Builds the named sign-in widget around a borrowed auth store, which must outlive it.
 */
#include "auth_screen.h"

AuthScreen::AuthScreen(AuthProvider& auth, QWidget* parent)
    : QWidget(parent)
    , m_auth(auth) {
    setObjectName(QStringLiteral("AuthScreen"));
}
