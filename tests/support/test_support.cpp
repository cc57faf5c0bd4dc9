#include "test_support.h"

#include <app/services/document_database.h>
#include <app/utils/background_map.h>
#include <app/utils/clock.h>

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

namespace TestSupport {

void fixClock(int year, int month, int day, int hour, int minute) {
    Clock::setFixed(QDateTime(QDate(year, month, day), QTime(hour, minute)));
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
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
    return settleBackground();
}

bool settleBackground() {
    // Each result handed on may start the next conversion.
    do {
        backgroundPool().waitForDone();
        if (!processPostedEvents())
            return false;
    } while (backgroundPool().activeThreadCount() > 0);
    return true;
}

} // namespace TestSupport
