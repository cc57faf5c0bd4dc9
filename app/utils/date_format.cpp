#include "date_format.h"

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
    static QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> cache;
    auto it = cache.find(pattern);
    if (it != cache.end())
        return it->get();
    UErrorCode status = U_ZERO_ERROR;
    auto formatter =
        std::make_shared<icu::SimpleDateFormat>(toIcu(pattern), icu::Locale("en", "US"), status);
    if (U_FAILURE(status))
        return nullptr;
    formatter->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    cache.insert(pattern, formatter);
    return formatter.get();
}

} // namespace

QString formatDate(const QDate& day, const QString& pattern) {
    auto* formatter = formatterFor(pattern);
    if (!formatter || !day.isValid())
        return {};
    const UDate when = double(day.startOfDay(Qt::UTC).toMSecsSinceEpoch());
    icu::UnicodeString out;
    formatter->format(when, out);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}
