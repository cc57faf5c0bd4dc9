#include <app/providers/calendar_deletion.h>

#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>

#include <QPointer>
#include <algorithm>

namespace {

void deselect(EventsProvider& events, const QString& id) {
    QStringList selection = events.selectedCalendarIds();
    selection.removeAll(id);
    events.setSelectedCalendars(std::move(selection));
}

// Back at its old place, unless the user has shown it again meanwhile.
void reselect(EventsProvider& events, const QString& id, qsizetype place) {
    QStringList selection = events.selectedCalendarIds();
    if (selection.contains(id))
        return;
    selection.insert(std::min(place, selection.size()), id);
    events.setSelectedCalendars(std::move(selection));
}

} // namespace

QCoro::Task<WriteBatch> deleteCalendarFromView(CalendarsProvider& calendars, EventsProvider& events,
                                               QString id) {
    QPointer<EventsProvider> selection(&events);
    const qsizetype place = events.selectedCalendarIds().indexOf(id);
    if (place >= 0)
        deselect(events, id);
    WriteBatch restore;
    try {
        auto remove = calendars.deleteCalendar(id);
        restore = co_await remove;
    } catch (...) {
        if (selection && place >= 0)
            reselect(*selection, id, place);
        throw;
    }
    // Also an unset selection is recorded now, without the calendar: "Show All" compares
    // counts.
    if (selection)
        deselect(*selection, id);
    co_return restore;
}
