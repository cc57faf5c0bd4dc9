#include "test_support.h"

#include <app/utils/clock.h>

#include <QFile>
#include <QTest>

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

} // namespace TestSupport
