/*
 * Steps a year and month forwards or backwards, rolling the year over at December and January, and
 * builds lists of months by repeating that step.
 */
#include "month_data.h"

// In 2031 the start is December 2029, giving January 2030 to December 2031.
QList<MonthData> MonthData::twoYearsAround(const QDate& today) {
    return MonthData{today.year() - 2, 12}.following(24); // the 24 after December of two years ago
}

MonthData MonthData::next() const {
    return month == 12 ? MonthData{year + 1, 1} : MonthData{year, month + 1};
}

MonthData MonthData::previous() const {
    return month == 1 ? MonthData{year - 1, 12} : MonthData{year, month - 1};
}

QList<MonthData> MonthData::following(int count) const {
    QList<MonthData> months;
    MonthData current = *this;
    for (int i = 0; i < count; ++i) {
        current = current.next();
        months.append(current);
    }
    return months;
}

QList<MonthData> MonthData::preceding(int count) const {
    QList<MonthData> months;
    MonthData current = *this;
    for (int i = 0; i < count; ++i) {
        current = current.previous();
        // The steps run backwards, so prepending keeps calendar order.
        months.prepend(current);
    }
    return months;
}
