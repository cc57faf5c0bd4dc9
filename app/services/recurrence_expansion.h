#pragma once

#include <app/models/event_model.h>

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// The occurrences of a series of events in a range of days, and how far a series reaches.
// Pure: no database and no views; costs what the occurrences in the range cost, wherever the
// series began (except a rule with COUNT, which libical counts from its first day).
namespace RecurrenceExpansion {

struct Result {
    // The occurrences that touch the days, by first day. Each one made from the rule is a copy
    // of the series on its own days whose extras name the series (seriesId) and the first day
    // it stands for (replacesDay); an override stands in its place as it is stored.
    QList<EventModel> occurrences;
    // Why the rule could not be expanded; the event's own days, its added days and its
    // overrides still come.
    QString problem;
    // The rule stopped at RecurrenceRule::maxSteps: later occurrences in the days are missing.
    bool cut = false;
};

// `overrides` are events that name this series (the others are ignored), wherever they are:
// each replaces the occurrence of the day it names, and shows where its own days are.
Result expand(const EventModel& series, const QList<EventModel>& overrides, const QDate& first,
              const QDate& last);

// The last day an occurrence covers, for EventModel::Repeat::lastDay: none for a rule without
// an end, or one whose COUNT takes more than RecurrenceRule::maxSteps steps.
std::optional<QDate> lastDay(const EventModel& series);

} // namespace RecurrenceExpansion
