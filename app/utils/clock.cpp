#include "clock.h"

#include <chrono>
#include <optional>

namespace {
std::optional<qint64> fixedMicros;
}

QDateTime Clock::now() { return QDateTime::fromMSecsSinceEpoch(nowMicros() / 1000); }

QDate Clock::today() { return now().date(); }

qint64 Clock::nowMicros() {
    if (fixedMicros)
        return *fixedMicros;
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void Clock::setFixed(const QDateTime& now) { fixedMicros = now.toMSecsSinceEpoch() * 1000; }

void Clock::advance(qint64 msecs) {
    if (fixedMicros)
        *fixedMicros += msecs * 1000;
}

void Clock::reset() { fixedMicros.reset(); }

bool Clock::isFixed() { return fixedMicros.has_value(); }
