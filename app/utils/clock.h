#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QTimer>

// The one source of "now" and "today". Tests fix it; the program uses the system clock.
// Its instance announces a new local day, so that views showing "today" follow midnight.
class Clock : public QObject {
    Q_OBJECT
public:
    static QDateTime now();
    static QDate today();
    static qint64 nowMicros(); // microseconds since the Unix epoch

    static void setFixed(const QDateTime& now);
    static void advance(qint64 msecs); // moves a fixed clock forward
    static void reset();
    static bool isFixed();

    // Lives as long as the application; created on first use.
    static Clock& instance();

signals:
    // The local date has changed: a timer at local midnight, or a fixed clock moved over it.
    void dayChanged(const QDate& today);

private:
    Clock();
    // Emits dayChanged when today differs from the last day seen, then waits for the next.
    void checkDay();
    void scheduleMidnight();

    QDate m_today;
    QTimer m_midnight;
};
