#pragma once

#include <app/services/document_database.h>

#include <QString>
#include <qcoro/qcorotask.h>

class CalendarsProvider;
class EventsProvider;

// Deletes a calendar with its events as the user's confirmation asks: a shown calendar leaves
// the selection at once, so its events leave the views on the next frame, and the deletion
// runs after. A deletion that fails puts the calendar back where it was in the selection and
// passes its error on. Gives what puts the calendar and its events back (restoreDeleted).
QCoro::Task<WriteBatch> deleteCalendarFromView(CalendarsProvider& calendars, EventsProvider& events,
                                               QString id);
