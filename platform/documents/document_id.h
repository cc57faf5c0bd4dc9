#pragma once

#include <QString>

// 20 characters of [A-Za-z0-9] from the system's secure random source (libsodium, which
// must be initialised).
QString newDocumentId();
