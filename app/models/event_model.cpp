/*
 * Converts events, their dates and their to-do items between records and the maps kept in
 * documents. Reading gives fields a default or leaves them unset, and gathers the lists, iCalendar
 * and series data in an Extras value that is set on the event at the end. Writing leaves out
 * optional values that are not set and adds the day numbers from storedDays, by which a store can
 * search. For a series or an override these span more than the event's own dates, and on reading
 * only a series takes its last day from them.
 */
#include "event_model.h"

#include <app/models/document_snapshot.h>
#include <app/utils/errors.h>

#include <QTextBoundaryFinder>
#include <algorithm>

using namespace RecordFields;

namespace {

// Floor division, so that negative months roll back into earlier years.
int floorDiv(int a, int b) {
    // C++ division rounds towards zero, so one is taken off when there is a remainder and the
    // signs differ: -1 / 12 is 0 with a remainder and becomes -1, while -12 / 12 divides evenly
    // and stays -1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// QDate has no year 0: astronomical year 0 is QDate's year -1 (1 BC).
int toQDateYear(int year) {
    return year <= 0 ? year - 1 : year;
}
// Undoes toQDateYear: -1 becomes 0 and -2 becomes -1, while positive years stay as they are.
int fromQDateYear(int year) {
    return year < 0 ? year + 1 : year;
}

const QString repeatRuleKey = QStringLiteral("repeatRule");
const QString excludedDaysKey = QStringLiteral("repeatExcludedDays");
const QString addedDaysKey = QStringLiteral("repeatAddedDays");
const QString seriesIdKey = QStringLiteral("seriesId");
const QString replacesDayKey = QStringLiteral("replacesDay");

// The series' last day as its document stores it; none for an endless series or a day
// number that is not one (a series whose end is not known is found in every range).
std::optional<QDate> storedLastDay(const ValueMap& map) {
    const Value* endDay = map.find(EventModel::endDayField);
    // toMap writes endlessLastDay for a series without a known last day, so that number or a later
    // one is read back as none.
    if (!endDay || endDay->type() != Value::Type::Integer ||
        endDay->toInteger() >= EventModel::endlessLastDay.toJulianDay())
        return std::nullopt;
    const QDate day = QDate::fromJulianDay(endDay->toInteger());
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

} // namespace

DateProps DateProps::fromMap(const ValueMap& map) {
    return {smallInteger(map, QStringLiteral("date"), 0),
            smallInteger(map, QStringLiteral("month"), 0),
            smallInteger(map, QStringLiteral("year"), 0)};
}

ValueMap DateProps::toMap() const {
    return {{QStringLiteral("date"), date},
            {QStringLiteral("month"), month},
            {QStringLiteral("year"), year}};
}

// Months count from 0, and month and date may lie outside their usual ranges. Whole years are
// carried out of the month first, then the days are counted from the first of that month. Month -1
// of 2024 with date 31 has a carry of -1 and index 11, which gives 31 December 2023; date 0 gives
// the last day of the month before.
QDate DateProps::toDateTime() const {
    const int yearCarry = floorDiv(month, 12);
    const int monthIndex = month - yearCarry * 12;
    const QDate first(toQDateYear(year + yearCarry), monthIndex + 1, 1);
    // Widened to 64 bits before the subtraction, so that even the smallest int cannot overflow.
    return first.addDays(qint64(date) - 1);
}

DateProps DateProps::fromDateTime(const QDate& day) {
    // The month goes back to counting from 0: 31 December 2023 becomes date 31, month 11, year
    // 2023.
    return {day.day(), day.month() - 1, fromQDateYear(day.year())};
}

TodoItem TodoItem::fromMap(const ValueMap& map) {
    TodoItem item;
    item.text = string(map, QStringLiteral("text"), {});
    item.completed = boolean(map, QStringLiteral("completed"), false);
    item.assigneeId = optionalString(map, QStringLiteral("assigneeId"));
    item.dueDate = time(map, QStringLiteral("dueDate"));
    return item;
}

ValueMap TodoItem::toMap() const {
    ValueMap map;
    map.insert(QStringLiteral("text"), text);
    map.insert(QStringLiteral("completed"), completed);
    if (assigneeId)
        map.insert(QStringLiteral("assigneeId"), *assigneeId);
    if (dueDate)
        map.insert(QStringLiteral("dueDate"), dueDate->toTimestamp());
    return map;
}

QString EventModel::fittedTitle(const QString& title) {
    // The limit counts UTF-16 units, not visible characters. A title within it is returned
    // untouched, without trimming.
    if (title.size() <= maxTitleLength)
        return title;
    // Enough of the text to hold the grapheme that the limit falls in.
    const QStringView head = QStringView(title).left(maxTitleLength + 64);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head.data(), head.size());
    // A limit that falls inside a grapheme moves back to its start, so an emoji made of several
    // units is left out whole instead of being cut in two.
    graphemes.setPosition(maxTitleLength);
    if (!graphemes.isAtBoundary())
        graphemes.toPreviousBoundary();
    // The finder reports -1 when it has no position, hence the floor of 0. Trimming removes a
    // space that the cut may have left at the end.
    return title.left(std::max<qsizetype>(0, graphemes.position())).trimmed();
}

EventModel EventModel::fromDocument(const DocumentSnapshot& document) {
    return fromMap(document.data, document.id);
}

EventModel EventModel::fromMap(const ValueMap& map, const QString& id) {
    EventModel event;
    event.id = id;
    event.userId = string(map, QStringLiteral("userId"), {});
    event.title = string(map, QStringLiteral("title"), {});
    event.calendarId = string(map, QStringLiteral("calendarId"), QStringLiteral("general"));
    event.emoji = string(map, QStringLiteral("emoji"), QStringLiteral("📅"));
    event.shared = boolean(map, QStringLiteral("shared"), false);
    event.categoryColor = string(map, QStringLiteral("categoryColor"), defaultColor);
    event.dateStart = DateProps::fromMap(RecordFields::map(map, QStringLiteral("dateStart")));
    event.dateEnd = DateProps::fromMap(RecordFields::map(map, QStringLiteral("dateEnd")));
    event.updatedAt = optionalString(map, QStringLiteral("updatedAt"));
    Extras extras;
    extras.sharedWithUserIds = stringList(map, QStringLiteral("sharedWithUserIds"));
    extras.sharedWithEmails = stringList(map, QStringLiteral("sharedWithEmails"));
    for (const Value& element : list(map, QStringLiteral("todos"))) {
        // One wrong element fails the whole event. If it were skipped, the next save would write
        // the list without it.
        if (element.type() != Value::Type::Map)
            throw AppError(QStringLiteral("Type error: 'todos' must hold only maps"));
        extras.todos.append(TodoItem::fromMap(element.toMap()));
    }
    extras.icalUid = optionalString(map, QStringLiteral("icalUid"));
    extras.icalOccurrence = optionalString(map, QStringLiteral("icalOccurrence"));
    extras.repeat.rule = string(map, repeatRuleKey, {});
    extras.repeat.excludedDays = dayList(map, excludedDaysKey);
    extras.repeat.addedDays = dayList(map, addedDaysKey);
    // The end day is stored for single events too, where it is just the event's own last day and
    // says nothing about a series.
    if (!extras.repeat.rule.isEmpty() || !extras.repeat.addedDays.isEmpty())
        extras.repeat.lastDay = storedLastDay(map);
    extras.seriesId = optionalString(map, seriesIdKey);
    extras.replacesDay = optionalDay(map, replacesDayKey);
    event.extras.set(std::move(extras));
    return event;
}

ValueMap EventModel::toMap() const {
    ValueMap map;
    map.insert(QStringLiteral("userId"), userId);
    map.insert(QStringLiteral("title"), title);
    map.insert(QStringLiteral("calendarId"), calendarId);
    map.insert(QStringLiteral("emoji"), emoji);
    map.insert(QStringLiteral("shared"), shared);
    map.insert(QStringLiteral("categoryColor"), categoryColor);
    map.insert(QStringLiteral("sharedWithUserIds"), toValueList(extras->sharedWithUserIds));
    map.insert(QStringLiteral("sharedWithEmails"), toValueList(extras->sharedWithEmails));
    map.insert(QStringLiteral("dateStart"), dateStart.toMap());
    map.insert(QStringLiteral("dateEnd"), dateEnd.toMap());
    if (updatedAt)
        map.insert(QStringLiteral("updatedAt"), *updatedAt);
    ValueList todoMaps;
    for (const TodoItem& item : extras->todos)
        todoMaps.emplace_back(item.toMap());
    map.insert(QStringLiteral("todos"), std::move(todoMaps));
    // Day numbers beside the dates, so that a store can ask for the events of a range of days
    // from an index. Reading keeps to the dates: only a series reads its last day back.
    if (const std::optional<std::pair<QDate, QDate>> days = storedDays()) {
        // Both numbers are written or neither: storedDays gives none when a date is invalid.
        map.insert(startDayField, days->first.toJulianDay());
        map.insert(endDayField, days->second.toJulianDay());
    }
    if (extras->icalUid)
        map.insert(QStringLiteral("icalUid"), *extras->icalUid);
    if (extras->icalOccurrence)
        map.insert(QStringLiteral("icalOccurrence"), *extras->icalOccurrence);
    const Repeat& repeat = extras->repeat;
    if (!repeat.rule.isEmpty())
        map.insert(repeatRuleKey, repeat.rule);
    if (!repeat.excludedDays.isEmpty())
        map.insert(excludedDaysKey, toValueList(repeat.excludedDays));
    if (!repeat.addedDays.isEmpty())
        map.insert(addedDaysKey, toValueList(repeat.addedDays));
    if (extras->seriesId)
        map.insert(seriesIdKey, *extras->seriesId);
    if (extras->replacesDay)
        map.insert(replacesDayKey, dayText(*extras->replacesDay));
    return map;
}

// The days a range query must find the document by: its own, and for a series every day an
// occurrence may cover, for an override also the occurrence it replaces (so that the series'
// occurrence is left out where it was, wherever the override moved to).
std::optional<std::pair<QDate, QDate>> EventModel::storedDays() const {
    QDate first = startDay();
    QDate last = endDay();
    if (!first.isValid() || !last.isValid())
        return std::nullopt;
    // Days from start to end, so 0 for an event of one day; an end before the start counts as 0 as
    // well. It is fixed before `cover` moves `first` and `last`.
    const qint64 length = std::max<qint64>(0, first.daysTo(last));
    // Widens the range to an occurrence starting on `day`. For an event on 10 to 12 June the
    // length is 2: covering 20 June gives 10 to 22 June, and covering 1 June gives 1 to 12 June.
    const auto cover = [&](const QDate& day) {
        first = std::min(first, day);
        last = std::max(last, day.addDays(length));
    };
    if (repeats()) {
        for (const QDate& day : extras->repeat.addedDays)
            cover(day);
        // A series without a known last day reaches to endlessLastDay, so that queries for later
        // ranges still find it.
        last = std::max(last, extras->repeat.lastDay.value_or(endlessLastDay));
    }
    if (extras->replacesDay && extras->replacesDay->isValid())
        cover(*extras->replacesDay);
    // The end is capped at endlessLastDay, the mark from which storedLastDay reads "no known end".
    return std::pair(first, std::min(last, endlessLastDay));
}
