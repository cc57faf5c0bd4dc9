#include "clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <chrono>
#include <optional>

namespace {
std::optional<qint64> fixedMicros;
QPointer<Clock> theInstance;

// A suspended machine stops the timer's clock: wake at least this often to look again.
constexpr qint64 longestWaitMs = qint64{60} * 60 * 1000;
// Past midnight by this much, so that the check surely sees the new day.
constexpr qint64 afterMidnightMs = 50;
} // namespace

QDateTime Clock::now() {
    return QDateTime::fromMSecsSinceEpoch(nowMicros() / 1000);
}

QDate Clock::today() {
    return now().date();
}

qint64 Clock::nowMicros() {
    if (fixedMicros)
        return *fixedMicros;
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void Clock::setFixed(const QDateTime& now) {
    fixedMicros = now.toMSecsSinceEpoch() * 1000;
    if (theInstance)
        theInstance->checkDay();
}

void Clock::advance(qint64 msecs) {
    if (!fixedMicros)
        return;
    *fixedMicros += msecs * 1000;
    if (theInstance)
        theInstance->checkDay();
}

void Clock::reset() {
    fixedMicros.reset();
    if (theInstance)
        theInstance->checkDay();
}

bool Clock::isFixed() {
    return fixedMicros.has_value();
}

Clock& Clock::instance() {
    if (!theInstance)
        theInstance = new Clock();
    return *theInstance;
}

Clock::Clock()
    : QObject(QCoreApplication::instance())
    , m_today(today()) {
    m_midnight.setSingleShot(true);
    // A coarse timer may be late by a twentieth of its interval: hours near midnight.
    m_midnight.setTimerType(Qt::PreciseTimer);
    connect(&m_midnight, &QTimer::timeout, this, &Clock::checkDay);
    scheduleMidnight();
}

void Clock::checkDay() {
    const QDate day = today();
    if (day != m_today) {
        m_today = day;
        emit dayChanged(day);
    }
    scheduleMidnight();
}

void Clock::scheduleMidnight() {
    // A fixed clock moves only when a test moves it; the check then runs at once.
    if (isFixed()) {
        m_midnight.stop();
        return;
    }
    const QDateTime current = now();
    const QDateTime midnight(current.date().addDays(1), QTime(0, 0));
    const qint64 wait =
        qBound<qint64>(0, current.msecsTo(midnight) + afterMidnightMs, longestWaitMs);
    m_midnight.start(std::chrono::milliseconds(wait));
}
