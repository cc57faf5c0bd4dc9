/*
 * Builds an AuthError from a fixed code and a readable message.
 */
#include "google_sign_in_errors.h"

AuthError googleSignInNotConfigured() {
    return AuthError(QStringLiteral("google-sign-in-unavailable"),
                     QStringLiteral("Google sign-in is not set up in this copy of Lumera."));
}
