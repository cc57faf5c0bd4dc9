#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <qcoro/qcorotask.h>

class StoreScope;
struct StarterCalendar;

// What "Create & Start" of the first-run guide does, without any widget: stores the week
// start, creates the chosen starter calendars with their sample events, shows them, and
// marks the first run done for the signed-in user. It remembers what it created, so that a
// retry after a failure creates only what is still missing.
class FirstRunSetup : public QObject {
    Q_OBJECT
public:
    explicit FirstRunSetup(StoreScope& stores, QObject* parent = nullptr);

    // Whether the signed-in user still has to see the guide on this machine.
    static QCoro::Task<bool> shouldShow(StoreScope& stores);
    // Marks the guide done for the signed-in user; nothing without one.
    static QCoro::Task<> markComplete(StoreScope& stores);

    // Creates the templates in the order given. Throws when a step fails; what was created
    // before the failure stays and is not created again by the next run.
    QCoro::Task<> run(bool weekStartsOnMonday, QStringList templateIds);

private:
    QCoro::Task<> createCalendars(QString userId, QStringList templateIds, QStringList* shownIds);
    QCoro::Task<> createSampleEvents(QString userId, QString calendarId,
                                     const StarterCalendar& starter);

    StoreScope& m_stores;
    QHash<QString, QString> m_createdCalendarIds; // template id -> calendar id
    QHash<QString, int> m_createdSampleCounts;    // template id -> samples created
};
