/*
 * Reads the Google sign-in settings from the environment, with the build's values as fallback, and
 * derives the issuer spellings an ID token may carry.
 */
#include "google_settings.h"

#include <app/utils/log.h>

namespace {

const QString GoogleIssuer = QStringLiteral("https://accounts.google.com");

// A variable that is unset, empty or only whitespace counts as not given, so it cannot blank out
// the built-in value.
QString setting(const char* variable, const QString& builtIn) {
    const QString fromEnv = qEnvironmentVariable(variable).trimmed();
    return fromEnv.isEmpty() ? builtIn : fromEnv;
}

} // namespace

QStringList GoogleSettings::acceptedIssuers() const {
    // The match is exact: any other issuer, such as a test provider, is accepted under its own
    // spelling alone.
    if (issuer == GoogleIssuer)
        return {issuer, QStringLiteral("accounts.google.com")};
    return {issuer};
}

GoogleSettings GoogleSettings::fromEnvironment() {
    GoogleSettings settings;
    settings.issuer = setting("LUMERA_GOOGLE_ISSUER", QStringLiteral(LUMERA_GOOGLE_ISSUER));
    // A trailing slash would make a different issuer; the discovery path is added to it.
    while (settings.issuer.endsWith(u'/'))
        settings.issuer.chop(1);
    settings.clientId = setting("LUMERA_GOOGLE_CLIENT_ID", QStringLiteral(LUMERA_GOOGLE_CLIENT_ID));
    settings.clientSecret = setting("LUMERA_GOOGLE_CLIENT_SECRET", QString());
    if (!settings.isConfigured())
        qCInfo(lcAuth) << "Google sign-in is off: no OAuth client id (LUMERA_GOOGLE_CLIENT_ID)";
    return settings;
}
