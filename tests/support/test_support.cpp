#include "test_support.h"

#include <app/utils/clock.h>

#include <QTest>

namespace TestSupport {

void fixClock(int year, int month, int day, int hour, int minute) {
    Clock::setFixed(QDateTime(QDate(year, month, day), QTime(hour, minute)));
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    return QTest::qWaitFor(done, timeoutMs);
}

} // namespace TestSupport
