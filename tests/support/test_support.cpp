#include "test_support.h"

#include <app/services/document_database.h>
#include <app/utils/clock.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

namespace TestSupport {

void fixClock(int year, int month, int day, int hour, int minute) {
    Clock::setFixed(QDateTime(QDate(year, month, day), QTime(hour, minute)));
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    return QTest::qWaitFor(done, timeoutMs);
}

bool processPostedEvents() {
    // Posted events are handled in order, so everything posted before the marker is done
    // when the marker is (a zero timer is a posted call, not a timer).
    bool reached = false;
    QTimer::singleShot(0, QCoreApplication::instance(), [&reached] { reached = true; });
    return QTest::qWaitFor([&reached] { return reached; });
}

bool settle(DocumentDatabase& database) {
    if (!processPostedEvents())
        return false;
    await(database.get(Query{QStringLiteral("calendars"), QStringLiteral("ownerId"), QString()}));
    return processPostedEvents();
}

} // namespace TestSupport
