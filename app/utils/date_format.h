#pragma once

#include <QDate>
#include <QString>

// Formats a calendar day with a Unicode LDML pattern ("MMM d", "EEE, MMM d, yyyy") in the
// en_US locale, through ICU. Formatters are cached per pattern.
QString formatDate(const QDate& day, const QString& pattern);

// The wording of a range of local days, `start` to `end` included.
// Its length: "1 day", "6 days", "1 week", "1w 3d", "2 months", "1mo 15d".
QString durationText(QDate start, QDate end);
// How far it is from today: "Tomorrow", "In 2 weeks", "Today", "Ongoing", "3 days ago".
QString daysUntilText(QDate start, QDate end);
// As a label: "Mar 5, 2025", "5 - 12 Mar 2025", "Mar 28 - Apr 3", "Dec 28, 25 - Jan 3, 26".
QString formatDateRange(QDate start, QDate end);
