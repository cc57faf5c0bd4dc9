#pragma once

#include <QLoggingCategory>

// Diagnostic log categories. Never log a password, a token or an e-mail body.
Q_DECLARE_LOGGING_CATEGORY(lcStores)
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
