/*
 * Wraps libical's parser and iterator for one rule. The constructor parses the text, keeps UNTIL,
 * COUNT and the week parts, and opens an iterator at the first day. skipTo() may then move the
 * start, before any stepping, and next() walks on, dropping days outside the rule's weeks, until
 * the rule ends or the steps run out.
 */
#include "recurrence_rule.h"

#include <app/utils/errors.h>

#include <libical/ical.h>

namespace {

icaltimetype icalDay(const QDate& day) {
    icaltimetype time = icaltime_null_date();
    // The null date's time of day is -1 throughout, which libical's stepping rolls back a day.
    time.hour = 0;
    time.minute = 0;
    time.second = 0;
    time.year = day.year();
    time.month = day.month();
    time.day = day.day();
    return time;
}

QDate qDay(const icaltimetype& time) {
    return QDate(time.year, time.month, time.day);
}

struct ParsedRule {
    icalrecurrencetype rule;
    QString problem; // empty when read
};

// The caller owns the returned rule's rscale and must free it, even when `problem` is set.
ParsedRule parsed(const QString& text) {
    icalerror_clear_errno();
    const QByteArray utf8 = text.trimmed().toUtf8();
    ParsedRule out{icalrecurrencetype_from_string(utf8.constData()), {}};
    if (text.trimmed().isEmpty())
        out.problem = QStringLiteral("The repeat rule is empty.");
    else if (out.rule.freq == ICAL_NO_RECURRENCE || icalerrno != ICAL_NO_ERROR)
        out.problem = QStringLiteral("The repeat rule \"%1\" cannot be read: it is not an RFC 5545 "
                                     "rule (for example FREQ=WEEKLY;BYDAY=MO) (%2).")
                          .arg(text.trimmed(), QString::fromUtf8(icalerror_strerror(icalerrno)));
    // Cleared again so that a later libical call is not blamed for this failure.
    icalerror_clear_errno();
    return out;
}

} // namespace

QString RecurrenceRule::problem(const QString& rule) {
    ParsedRule read = parsed(rule);
    std::free(read.rule.rscale);
    return read.problem;
}

RecurrenceRule::RecurrenceRule(const QString& rule, const QDate& first)
    : m_first(first) {
    if (!first.isValid() || first.year() < 1 || first.year() > 9999)
        throw AppError(QStringLiteral("A repeating event must begin in the years 1 to 9999."));
    ParsedRule read = parsed(rule);
    // Taken over before the throws below, so that a failing constructor still frees it.
    m_rscale.reset(read.rule.rscale);
    if (!read.problem.isEmpty())
        throw AppError(read.problem);
    m_hasCount = read.rule.count > 0;
    if (!icaltime_is_null_time(read.rule.until))
        m_until = qDay(read.rule.until);
    // inWeeks() relies on Qt's ISO week numbers, whose weeks begin on Monday, so rules with
    // another week start are not checked.
    if (read.rule.week_start == ICAL_MONDAY_WEEKDAY) {
        for (int i = 0;
             i < ICAL_BY_WEEKNO_SIZE && read.rule.by_week_no[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            m_weeks.append(read.rule.by_week_no[i]);
        // libical counts from Sunday as 1, Qt from Monday as 1: Monday's 2 gives (2 + 5) % 7 + 1 =
        // 1, and Sunday's 1 gives 7.
        for (int i = 0; i < ICAL_BY_DAY_SIZE && read.rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX;
             ++i)
            m_weekdays.append(
                (int(icalrecurrencetype_day_day_of_week(read.rule.by_day[i])) + 5) % 7 + 1);
    }
    icalerror_clear_errno();
    m_iterator = icalrecur_iterator_new(read.rule, icalDay(first));
    if (!m_iterator) {
        const QString reason = QString::fromUtf8(icalerror_strerror(icalerrno));
        icalerror_clear_errno();
        throw AppError(QStringLiteral("The repeat rule \"%1\" cannot be used: %2.")
                           .arg(rule.trimmed(), reason));
    }
}

// This body runs before the members are destroyed, so the iterator goes before the m_rscale it
// reads.
RecurrenceRule::~RecurrenceRule() {
    if (m_iterator)
        icalrecur_iterator_free(m_iterator);
}

void RecurrenceRule::skipTo(const QDate& day) {
    // libical wants a start between the first day and UNTIL, and none at all with COUNT.
    if (m_until && day > *m_until)
        m_ended = true;
    if (m_ended || m_hasCount || day <= m_first)
        return;
    icalrecur_iterator_set_start(m_iterator, icalDay(day));
}

std::optional<QDate> RecurrenceRule::next() {
    while (!m_ended && !m_exhausted) {
        // Counts over the object's whole life, including days that inWeeks() drops, so a rule
        // whose days are all rejected still stops.
        if (++m_steps > maxSteps) {
            m_exhausted = true;
            break;
        }
        const icaltimetype time = icalrecur_iterator_next(m_iterator);
        const QDate day = icaltime_is_null_time(time) ? QDate() : qDay(time);
        if (!day.isValid())
            m_ended = true;
        else if (inWeeks(day))
            return day;
    }
    return std::nullopt;
}

bool RecurrenceRule::inWeeks(const QDate& day) const {
    if (m_weeks.isEmpty())
        return true;
    if (!m_weekdays.isEmpty() && !m_weekdays.contains(day.dayOfWeek()))
        return false;
    // The year the week belongs to, which may not be the day's: 1 January 2021 lies in week 53 of
    // 2020.
    int weekYear = 0;
    const int week = day.weekNumber(&weekYear);
    // 28 December is always in the last ISO week. A negative BYWEEKNO counts from the end: in a
    // year of 52 weeks, week 52 also matches 52 - 52 - 1 = -1.
    const int weeksInYear = QDate(weekYear, 12, 28).weekNumber();
    return m_weeks.contains(week) || m_weeks.contains(week - weeksInYear - 1);
}
