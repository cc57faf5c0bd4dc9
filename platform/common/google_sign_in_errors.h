#pragma once

#include <app/utils/errors.h>

// The error of a Google sign-in when no client id is configured, or nothing checks its
// ID tokens.
AuthError googleSignInNotConfigured();
