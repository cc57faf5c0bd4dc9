/*
 * Defines the log categories, whose string names Qt's logging rules match.
 */
#include "log.h"

Q_LOGGING_CATEGORY(lcStores, "lumera.stores")
Q_LOGGING_CATEGORY(lcAuth, "lumera.auth")
Q_LOGGING_CATEGORY(lcDatabase, "lumera.database")
Q_LOGGING_CATEGORY(lcApp, "lumera.app")
