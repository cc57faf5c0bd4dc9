#pragma once

#include <QDate>
#include <QString>

// Formats a calendar day with a Unicode LDML pattern ("MMM d", "EEE, MMM d, yyyy") in the
// en_US locale, through ICU. Formatters are cached per pattern.
QString formatDate(const QDate& day, const QString& pattern);
