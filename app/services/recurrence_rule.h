#pragma once

#include <cstdlib>
#include <memory>

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

struct icalrecur_iterator_impl;

// The occurrences of an RFC 5545 repeat rule (an RRULE value without "RRULE:") from a first
// day, read and stepped by libical: each step gives the first day of the next occurrence.
class RecurrenceRule {
public:
    // The most steps one walk over a rule takes: a rule that repeats every second, or a count of
    // a billion, stops there (about 50 ms of libical's time) instead of holding its thread.
    static constexpr int maxSteps = 20'000;

    // The rule the app writes for "every year on this date". It follows RFC 7529: a series begun
    // on 29 February falls on 28 February in common years (a plain FREQ=YEARLY, as other
    // programs write it, skips those years).
    static inline const QString yearly =
        QStringLiteral("FREQ=YEARLY;RSCALE=GREGORIAN;SKIP=BACKWARD");
    // Empty when libical reads `rule`, otherwise a sentence that says what is wrong.
    static QString problem(const QString& rule);

    // Throws an AppError with problem()'s text when the rule cannot be read, or when `first` is
    // outside the years 1 to 9999.
    RecurrenceRule(const QString& rule, const QDate& first);
    ~RecurrenceRule();
    RecurrenceRule(const RecurrenceRule&) = delete;
    RecurrenceRule& operator=(const RecurrenceRule&) = delete;

    // The last day the rule may give an occurrence on, from UNTIL; none without one.
    std::optional<QDate> until() const { return m_until; }
    bool hasCount() const { return m_hasCount; }
    // Goes on from the first occurrence on or after `day` without stepping through the ones
    // before, where libical can (not for a rule with COUNT, which counts from the first day).
    void skipTo(const QDate& day);
    // The first day of the next occurrence, in order; none after the last one, or once maxSteps
    // steps were taken (see exhausted()).
    std::optional<QDate> next();
    // Whether next() stopped at maxSteps rather than at the rule's end.
    bool exhausted() const { return m_exhausted; }

private:
    bool inWeeks(const QDate& day) const;

    // The rule's calendar scale, which libical allocates for the parsed rule and leaves to us;
    // the iterator reads it until it is freed.
    std::unique_ptr<char, void (*)(void*)> m_rscale{nullptr, &std::free};
    icalrecur_iterator_impl* m_iterator = nullptr;
    // BYWEEKNO and BYDAY of a rule with weeks from Monday. libical's iterator gives a stray day
    // first for such rules (a Tuesday of a "Monday of week 1" rule), so every day it gives is
    // checked against them.
    QList<int> m_weeks;
    QList<int> m_weekdays; // 1 is Monday
    QDate m_first;
    std::optional<QDate> m_until;
    bool m_hasCount = false;
    int m_steps = 0;
    bool m_ended = false; // skipped past UNTIL
    bool m_exhausted = false;
};
