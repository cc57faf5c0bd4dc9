#pragma once

#include <QString>
#include <QStringList>

// Where Google sign-in goes and who the app is to it. The built-in values come from the
// build (CMake cache variables); LUMERA_GOOGLE_ISSUER, LUMERA_GOOGLE_CLIENT_ID and
// LUMERA_GOOGLE_CLIENT_SECRET override them at run time. The secret has no built-in value.
struct GoogleSettings {
    QString issuer;
    QString clientId;
    QString clientSecret; // sent to the token endpoint when set; never logged

    bool isConfigured() const { return !clientId.isEmpty(); }
    // The `iss` values an ID token of this issuer may carry: Google also writes its own
    // issuer without the scheme.
    QStringList acceptedIssuers() const;

    static GoogleSettings fromEnvironment();
};
