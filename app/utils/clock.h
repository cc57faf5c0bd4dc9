#pragma once

#include <QDate>
#include <QDateTime>

// The one source of "now" and "today". Tests fix it; the program uses the system clock.
class Clock {
public:
    static QDateTime now();
    static QDate today();
    static qint64 nowMicros(); // microseconds since the Unix epoch

    static void setFixed(const QDateTime& now);
    static void advance(qint64 msecs); // moves a fixed clock forward
    static void reset();
    static bool isFixed();
};
