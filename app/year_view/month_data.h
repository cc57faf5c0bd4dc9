#pragma once

#include <QDate>
#include <QHashFunctions>
#include <QList>

// One month of the year view's list; `month` is 1 to 12.
struct MonthData {
    int year = 0;
    int month = 1;

    static MonthData of(const QDate& day) { return {day.year(), day.month()}; }
    // The 24 months from January of last year to December of this year, by `today`.
    static QList<MonthData> twoYearsAround(const QDate& today);

    MonthData next() const;
    MonthData previous() const;
    // The `count` months after this one, or before it, in calendar order.
    QList<MonthData> following(int count) const;
    QList<MonthData> preceding(int count) const;

    QDate firstDay() const { return QDate(year, month, 1); }
    QDate lastDay() const { return firstDay().addMonths(1).addDays(-1); }

    friend bool operator==(const MonthData&, const MonthData&) = default;
};

inline size_t qHash(const MonthData& data, size_t seed = 0) {
    return qHash(data.year, seed) ^ qHash(data.month, seed);
}
