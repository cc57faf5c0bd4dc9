/*
 * Exercises import and export of calendar files against a backend fixture: an iCalendar text goes
 * in, and the stored events come out as sorted text lines that can be compared. The same file is
 * imported again unchanged, and in another test edited, to see that stored events are matched and
 * not duplicated. A round trip exports one account's events and imports them into a second
 * account, and two refused operations must leave nothing behind. The clock is fixed before the
 * backend is built, since the expected number of birthdays goes with that date.
 */
#include <app/providers/calendar_file_transfer.h>
#include <app/services/calendar_data_service.h>
#include <app/services/document_database.h>
#include <app/utils/errors.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/test_support.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::await;

namespace {

// An export of a family calendar as a common hosted groupware writes it (its PRODID,
// X-WR- names, a VTIMEZONE block, alarms, timed events in the zone and in UTC, a weekly
// series with an EXDATE and a moved occurrence, a yearly birthday). Written for this test.
const char* groupwareExport = R"(BEGIN:VCALENDAR
PRODID:-//Google Inc//Google Calendar 70.9054//EN
VERSION:2.0
CALSCALE:GREGORIAN
METHOD:PUBLISH
X-WR-CALNAME:Family
X-WR-TIMEZONE:Europe/Berlin
BEGIN:VTIMEZONE
TZID:Europe/Berlin
X-LIC-LOCATION:Europe/Berlin
BEGIN:DAYLIGHT
TZOFFSETFROM:+0100
TZOFFSETTO:+0200
TZNAME:CEST
DTSTART:19700329T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU
END:DAYLIGHT
BEGIN:STANDARD
TZOFFSETFROM:+0200
TZOFFSETTO:+0100
TZNAME:CET
DTSTART:19701025T030000
RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU
END:STANDARD
END:VTIMEZONE
BEGIN:VEVENT
DTSTART;VALUE=DATE:20250804
DTEND;VALUE=DATE:20250816
DTSTAMP:20250301T101500Z
UID:2k8v4tq1c0mq7d5v9k3l1hbq0s@google.com
CREATED:20250110T081200Z
DESCRIPTION:Ferienhaus\, Schlüssel bei Frau Berg
LAST-MODIFIED:20250110T081200Z
LOCATION:Sylt
SEQUENCE:0
STATUS:CONFIRMED
SUMMARY:🏖️ Summer holiday
TRANSP:TRANSPARENT
END:VEVENT
BEGIN:VEVENT
DTSTART;TZID=Europe/Berlin:20250107T180000
DTEND;TZID=Europe/Berlin:20250107T190000
RRULE:FREQ=WEEKLY;WKST=MO;UNTIL=20250225T170000Z;BYDAY=TU
EXDATE;TZID=Europe/Berlin:20250218T180000
DTSTAMP:20250301T101500Z
UID:5q1m0r2f8kq2h3j4n5p6s7t8u9@google.com
CREATED:20241220T090000Z
LAST-MODIFIED:20250205T120000Z
LOCATION:Hallenbad Nord
SEQUENCE:2
STATUS:CONFIRMED
SUMMARY:Swimming lessons
TRANSP:OPAQUE
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:This is an event reminder
TRIGGER:-P0DT0H30M0S
END:VALARM
END:VEVENT
BEGIN:VEVENT
DTSTART;TZID=Europe/Berlin:20250212T180000
DTEND;TZID=Europe/Berlin:20250212T190000
DTSTAMP:20250301T101500Z
UID:5q1m0r2f8kq2h3j4n5p6s7t8u9@google.com
RECURRENCE-ID;TZID=Europe/Berlin:20250211T180000
CREATED:20241220T090000Z
LAST-MODIFIED:20250205T120000Z
SEQUENCE:3
STATUS:CONFIRMED
SUMMARY:Swimming lessons (moved)
TRANSP:OPAQUE
END:VEVENT
BEGIN:VEVENT
DTSTART;VALUE=DATE:20180412
DTEND;VALUE=DATE:20180413
RRULE:FREQ=YEARLY
DTSTAMP:20250301T101500Z
UID:0b7d1c3e5f2a4968@google.com
SEQUENCE:0
STATUS:CONFIRMED
SUMMARY:Grandma's birthday
TRANSP:TRANSPARENT
END:VEVENT
BEGIN:VEVENT
DTSTART:20251231T190000Z
DTEND:20260101T010000Z
DTSTAMP:20250301T101500Z
UID:7h2j4k6m8n0p@google.com
SEQUENCE:0
STATUS:CONFIRMED
SUMMARY:New Year's Eve party
TRANSP:OPAQUE
END:VEVENT
END:VCALENDAR
)";

// iCalendar lines end in CR LF, while the raw string above has plain LF. The input must not hold
// CR LF already, or its lines would end in CR CR LF.
QByteArray withCrLf(QByteArray text) {
    return text.replace("\n", "\r\n");
}

// One line per event: calendar name, emoji, title, colour and days, sorted.
QStringList describe(const QList<EventModel>& events, const QList<CalendarModel>& calendars) {
    // The primary calendar is not among the stored ones, so its name is added by hand. A
    // calendarId found in neither place shows as "?", which makes a lost link visible in a failed
    // comparison.
    QHash<QString, QString> names{{CalendarModel::primaryId, QStringLiteral("Primary")}};
    for (const CalendarModel& calendar : calendars)
        names.insert(calendar.id, calendar.name);
    // Ids and owner are left out, so equal events in two accounts give equal lines. The values go
    // into a single arg() call, so a "%1" inside a title would stay as it is.
    QStringList lines;
    for (const EventModel& event : events)
        lines.append(QStringLiteral("%1 | %2 %3 | %4 | %5..%6")
                         .arg(names.value(event.calendarId, QStringLiteral("?")), event.emoji,
                              event.title, event.categoryColor,
                              event.startDay().toString(Qt::ISODate),
                              event.endDay().toString(Qt::ISODate)));
    lines.sort();
    return lines;
}

// Every stored event document of the user, raw, by id.
QMap<QString, ValueMap> storedEvents(DocumentDatabase& db, const QString& userId) {
    // Keeps the raw fields by id, so a rewrite that describe() would not show still breaks a
    // comparison.
    QMap<QString, ValueMap> documents;
    for (const DocumentSnapshot& document : await(db.get(Query{.collection = EventModel::collection,
                                            .field = QStringLiteral("userId"),
                                            .value = userId})))
        documents.insert(document.id, document.data);
    return documents;
}

} // namespace

class TestCalendarFileTransfer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void importsAGroupwareExportOnce();
    void changedFileUpdatesWhatChanged();
    void exportThenImportIntoAFreshAccountGivesTheSameEvents();
    void refusalsLeaveTheCalendarsAlone();

private:
    QString write(const QString& name, const QByteArray& data);
    QList<EventModel> events() { return await(m_data->readEvents()); }
    QList<CalendarModel> calendars() { return await(m_data->readCalendars()); }

    std::unique_ptr<BackendFixture> m_backend;
    std::unique_ptr<CalendarDataService> m_data;
    std::unique_ptr<CalendarFileTransfer> m_transfer;
    std::unique_ptr<QTemporaryDir> m_files;
    QString m_userId;
};

void TestCalendarFileTransfer::init() {
    // The birthday series begins in 2018 and has no end; the expected 8 occurrences, 2023 to 2030,
    // hold for this date.
    TestSupport::fixClock(2025, 6, 15);
    m_backend = std::make_unique<BackendFixture>();
    m_userId = m_backend->signUp(QStringLiteral("ada@example.com"));
    m_data = std::make_unique<CalendarDataService>(m_backend->registry());
    m_transfer = std::make_unique<CalendarFileTransfer>(m_backend->registry());
    m_files = std::make_unique<QTemporaryDir>();
}

void TestCalendarFileTransfer::cleanup() {
    m_transfer.reset();
    m_data.reset();
    m_backend.reset();
    m_files.reset();
}

QString TestCalendarFileTransfer::write(const QString& name, const QByteArray& data) {
    QString path = m_files->filePath(name);
    // WriteOnly truncates, so writing the same name again replaces the file. A failed or short
    // write stops the program, since QVERIFY cannot be used in a function that returns a value.
    // The data is flushed when the file object goes out of scope.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write the fixture");
    return path;
}

void TestCalendarFileTransfer::importsAGroupwareExportOnce() {
    const QString path = write(QStringLiteral("family.ics"), withCrLf(groupwareExport));
    const ImportReport first = await(m_transfer->importFile(path));
    QVERIFY2(first.skipped.isEmpty(), qPrintable(first.skipped.join(u'\n')));
    QCOMPARE(first.calendars, QStringList{"Family"});
    // 1 holiday + 7 lessons (8 Tuesdays less the EXDATE) + 8 birthdays (2023..2030) + 1 party.
    QCOMPARE(first.added, 17);

    // DTEND is exclusive for whole-day events, so 16 August gives 15 August as the last day. An
    // emoji at the start of SUMMARY becomes the event's emoji, and a title without one gets 📅. The
    // party runs until 01:00 UTC, or 02:00 in Berlin, and so ends on 1 January. The gap before the
    // dates is an empty colour.
    const QStringList lines = describe(events(), calendars());
    for (const QString& expected :
         {QStringLiteral("Family | 🏖️ Summer holiday |  | 2025-08-04..2025-08-15"),
          QStringLiteral("Family | 📅 Swimming lessons (moved) |  | 2025-02-12..2025-02-12"),
          QStringLiteral("Family | 📅 New Year's Eve party |  | 2025-12-31..2026-01-01"),
          QStringLiteral("Family | 📅 Grandma's birthday |  | 2030-04-12..2030-04-12")})
        QVERIFY2(lines.contains(expected), qPrintable(lines.join(u'\n')));
    // The cancelled lesson and the original day of the moved one must both be gone.
    QVERIFY(!lines.join(u'\n').contains(QStringLiteral("2025-02-18")));
    QVERIFY(!lines.join(u'\n').contains(QStringLiteral("2025-02-11")));
    const QList<CalendarModel> made = calendars();
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.first().color, std::optional<QString>(EventModel::defaultColor));

    // Taken raw, because zeros in the report would not reveal a document that was written again
    // with other contents.
    const auto before = storedEvents(m_backend->storage(), m_userId);
    const ImportReport again = await(m_transfer->importFile(path));
    QCOMPARE(again.added, 0);
    QCOMPARE(again.updated, 0);
    QCOMPARE(again.removed, 0);
    QCOMPARE(again.unchanged, 17);
    QCOMPARE(storedEvents(m_backend->storage(), m_userId), before);
    // The second import must find the calendar it made before, not create another one.
    QCOMPARE(calendars().size(), 1);
}

void TestCalendarFileTransfer::changedFileUpdatesWhatChanged() {
    const QString path = write(QStringLiteral("family.ics"), withCrLf(groupwareExport));
    await(m_transfer->importFile(path));
    QByteArray changed(groupwareExport);
    // A new title under the same UID: the event must be updated in place, so the title cannot be
    // part of what identifies it.
    changed.replace("SUMMARY:New Year's Eve party", "SUMMARY:New Year's Eve at Anna's");
    // The longer EXDATE also cancels 28 January, so one stored lesson has to go. That leaves 17 -
    // 1 renamed - 1 removed = 15 unchanged.
    changed.replace("EXDATE;TZID=Europe/Berlin:20250218T180000",
                    "EXDATE;TZID=Europe/Berlin:20250218T180000,20250128T180000");
    write(QStringLiteral("family.ics"), withCrLf(changed));

    const ImportReport report = await(m_transfer->importFile(path));
    QCOMPARE(report.added, 0);
    QCOMPARE(report.updated, 1);
    QCOMPARE(report.removed, 1);
    QCOMPARE(report.unchanged, 15);
    const QString lines = describe(events(), calendars()).join(u'\n');
    QVERIFY(lines.contains(QStringLiteral("New Year's Eve at Anna's")));
    QVERIFY(!lines.contains(QStringLiteral("2025-01-28")));
}

void TestCalendarFileTransfer::exportThenImportIntoAFreshAccountGivesTheSameEvents() {
    CalendarModel work;
    work.ownerId = m_userId;
    work.name = QStringLiteral("Work");
    work.emoji = QStringLiteral("💼");
    work.color = QStringLiteral("#806d8c");
    const QString workId = await(m_data->createCalendar(work));
    // DateProps takes day, month counted from zero, and year: {28, 4, 2025} to {2, 5, 2025} is 28
    // May to 2 June.
    const auto add = [&](const QString& calendarId, const QString& title, const QString& emoji,
                         const QString& color, DateProps first, DateProps last) {
        EventModel event;
        event.userId = m_userId;
        event.calendarId = calendarId;
        event.title = title;
        event.emoji = emoji;
        event.categoryColor = color;
        event.dateStart = first;
        event.dateEnd = last;
        await(m_data->createEvent(event));
    };
    // Comma and semicolon have to be escaped in iCalendar text and restored on import; the dash
    // covers characters beyond ASCII. The empty colour has to come back empty.
    add(workId, QStringLiteral("Conference, Berlin; day 1–3"), QStringLiteral("🎤"), QString(),
        {28, 4, 2025}, {2, 5, 2025});
    // The hard case for emoji handling: the event's own emoji is the default one, while the title
    // begins with another. An import that took 🎉 from the title would give a different line in
    // describe().
    add(workId, QStringLiteral("🎉 starts with an emoji"), QStringLiteral("📅"),
        QStringLiteral("#d4a373"), {1, 0, 2026}, {1, 0, 2026});
    // Covers the primary calendar, and a default colour that is set explicitly and must not come
    // back empty.
    add(CalendarModel::primaryId, QStringLiteral("Dentist"), QStringLiteral("🦷"),
        EventModel::defaultColor, {3, 6, 2025}, {3, 6, 2025});
    await(m_transfer->importFile(write(QStringLiteral("family.ics"), withCrLf(groupwareExport))));
    const QStringList original = describe(events(), calendars());

    const QString exported = m_files->filePath(QStringLiteral("all.ics"));
    // 3 events added by hand and 17 from the imported file.
    QCOMPARE(await(m_transfer->exportFile(exported)), 20);
    const QString workOnly = m_files->filePath(QStringLiteral("work.ics"));
    QCOMPARE(await(m_transfer->exportFile(workOnly, {QStringLiteral("Work")})), 2);

    m_backend->signOut();
    // The second account starts without calendars, so what is read from here on came from the
    // exported file.
    const QString otherUser = m_backend->signUp(QStringLiteral("bob@example.com"));
    const ImportReport report = await(m_transfer->importFile(exported));
    QCOMPARE(report.added, 20);
    QVERIFY2(report.skipped.isEmpty(), qPrintable(report.skipped.join(u'\n')));
    QCOMPARE(describe(events(), calendars()), original);
    const QList<CalendarModel> made = calendars();
    const auto madeWork = std::find_if(made.begin(), made.end(),
                                       [](const CalendarModel& c) { return c.name == "Work"; });
    QVERIFY(madeWork != made.end());
    QCOMPARE(madeWork->color, work.color);
    QCOMPARE(madeWork->emoji, work.emoji);
    // The calendar belongs to the importing user, not to the one who exported it.
    QCOMPARE(madeWork->ownerId, otherUser);
    // The export is itself stable: importing it again changes nothing.
    QCOMPARE(await(m_transfer->importFile(exported)).unchanged, 20);
}

void TestCalendarFileTransfer::refusalsLeaveTheCalendarsAlone() {
    const QString path = write(QStringLiteral("notes.ics"), QByteArray("just some notes\n"));
    try {
        await(m_transfer->importFile(path));
        QFAIL("a file that is not iCalendar was imported");
    } catch (const AppError& error) {
        QVERIFY2(error.text().contains(QStringLiteral("not an iCalendar file")),
                 qPrintable(error.text()));
    }
    try {
        await(m_transfer->exportFile(m_files->filePath("x.ics"), {QStringLiteral("Nope")}));
        QFAIL("an unknown calendar was exported");
    } catch (const AppError& error) {
        QCOMPARE(error.text(), QStringLiteral("There is no calendar named “Nope”"));
    }
    // Checked after both refusals: neither may leave a half-made calendar or event.
    QVERIFY(calendars().isEmpty());
    QVERIFY(events().isEmpty());
}

QTEST_GUILESS_MAIN(TestCalendarFileTransfer)
#include "tst_calendar_file_transfer.moc"
