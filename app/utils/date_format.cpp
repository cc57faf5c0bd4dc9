/*
 * Turns calendar days and day ranges into English text. Single days go through ICU formatters kept
 * in a cache for each pattern, and range labels are assembled from those results. Length and
 * distance wordings use plain day arithmetic instead, with a week as 7 days and a month as 30.
 * Only the distance wording depends on the current day, which it takes from Clock.
 */
#include "date_format.h"

#include <app/utils/clock.h>

#include <QHash>
#include <memory>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace {

icu::UnicodeString toIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

// Days are formatted as UTC midnight in a UTC formatter, so no time zone or daylight
// saving rule can move a day across midnight.
icu::SimpleDateFormat* formatterFor(const QString& pattern) {
    // The cache owns the formatters and drops none, so a returned pointer stays valid even when
    // the hash grows.
    static QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> cache;
    auto it = cache.find(pattern);
    if (it != cache.end())
        return it->get();
    UErrorCode status = U_ZERO_ERROR;
    auto formatter =
        std::make_shared<icu::SimpleDateFormat>(toIcu(pattern), icu::Locale("en", "US"), status);
    // A rejected pattern is not cached; each later call with it tries again and gets null.
    if (U_FAILURE(status))
        return nullptr;
    // The formatter takes ownership of the time zone.
    formatter->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    cache.insert(pattern, formatter);
    return formatter.get();
}

// "1 week", "3 weeks": a count and a unit that takes an "s" unless the count is one.
QString countOf(int count, const QString& unit) {
    return QStringLiteral("%1 %2%3").arg(count).arg(unit, count == 1 ? QString() : "s");
}

} // namespace

// An invalid day or a pattern that ICU rejects gives an empty string.
QString formatDate(const QDate& day, const QString& pattern) {
    auto* formatter = formatterFor(pattern);
    if (!formatter || !day.isValid())
        return {};
    const UDate when = double(day.startOfDay(Qt::UTC).toMSecsSinceEpoch());
    icu::UnicodeString out;
    formatter->format(when, out);
    // Copies the text with an explicit length, so the result outlives the local ICU buffer and
    // needs no terminator.
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

QString durationText(QDate start, QDate end) {
    // Both ends count: the 5th to the 5th is 1 day, the 5th to the 14th is 10 days, shown as "1w
    // 3d".
    const qint64 dayCount = start.daysTo(end) + 1;
    if (dayCount == 1)
        return QStringLiteral("1 day");
    if (dayCount < 7)
        return QStringLiteral("%1 days").arg(dayCount);
    if (dayCount == 7)
        return QStringLiteral("1 week");
    if (dayCount < 30) {
        const int weeks = int(dayCount / 7), days = int(dayCount % 7);
        return days == 0 ? countOf(weeks, QStringLiteral("week"))
                         : QStringLiteral("%1w %2d").arg(weeks).arg(days);
    }
    // Every 30 days make a month whatever the calendar says: all of March, 31 days, reads "1mo
    // 1d".
    const int months = int(dayCount / 30), days = int(dayCount % 30);
    return days == 0 ? countOf(months, QStringLiteral("month"))
                     : QStringLiteral("%1mo %2d").arg(months).arg(days);
}

QString daysUntilText(QDate start, QDate end) {
    // Read once, so both distances are measured from the same day even if midnight passes
    // meanwhile.
    const QDate today = Clock::today();
    const qint64 toStart = today.daysTo(start);
    const qint64 toEnd = today.daysTo(end);
    if (toStart == 1)
        return QStringLiteral("Tomorrow");
    if (toStart >= 2 && toStart <= 6)
        return QStringLiteral("In %1 days").arg(toStart);
    // Division rounds down: 13 days ahead is still "In 1 week", and 59 days is "In 1 month".
    if (toStart >= 7 && toStart <= 29)
        return QStringLiteral("In ") + countOf(int(toStart / 7), QStringLiteral("week"));
    if (toStart >= 30)
        return QStringLiteral("In ") + countOf(int(toStart / 30), QStringLiteral("month"));
    // Tested before the end is looked at, so a longer range that starts today reads "Today", not
    // "Ongoing".
    if (toStart == 0)
        return QStringLiteral("Today");
    // From here the start is in the past. A range whose last day is today still counts as ongoing.
    if (toEnd >= 0)
        return QStringLiteral("Ongoing");
    if (toEnd == -1)
        return QStringLiteral("Yesterday");
    if (toEnd >= -6)
        return QStringLiteral("%1 days ago").arg(-toEnd);
    if (toEnd >= -29)
        return countOf(int(-toEnd / 7), QStringLiteral("week")) + QStringLiteral(" ago");
    return countOf(int(-toEnd / 30), QStringLiteral("month")) + QStringLiteral(" ago");
}

// Leaves out what both ends share, testing from the narrowest match to the widest; the order
// matters because equal days also pass the month and year tests.
QString formatDateRange(QDate start, QDate end) {
    if (start == end)
        return formatDate(start, QStringLiteral("MMM d, yyyy"));
    if (start.year() == end.year() && start.month() == end.month())
        return QStringLiteral("%1 - %2 %3")
            .arg(start.day())
            .arg(end.day())
            .arg(formatDate(start, QStringLiteral("MMM yyyy")));
    if (start.year() == end.year())
        return formatDate(start, QStringLiteral("MMM d")) + QStringLiteral(" - ") +
               formatDate(end, QStringLiteral("MMM d"));
    return formatDate(start, QStringLiteral("MMM d, yy")) + QStringLiteral(" - ") +
           formatDate(end, QStringLiteral("MMM d, yy"));
}
