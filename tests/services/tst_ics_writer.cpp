/*
 * Writes small models with IcsWriter and reads the bytes back with libical, so the writer is
 * judged by an independent parser and not by the app's own reader. eventOf and calendar build the
 * models, parse owns the resulting tree, and xProperty, summaryOf, colorOf and errorCount look
 * things up in it. The pointers they work on belong to that tree, so the Component must outlive
 * them. The last test also passes what was read back to IcsWriter::titleFromSummary to close the
 * round trip.
 */
#include <app/services/ics_writer.h>

#include <QTest>
#include <QTimeZone>
#include <libical/ical.h>
#include <memory>

namespace {

using Component = std::unique_ptr<icalcomponent, void (*)(icalcomponent*)>;

// A fixed time handed to the writer keeps its output independent of the clock.
const QDateTime stamp(QDate(2025, 6, 15), QTime(12, 0), QTimeZone::utc());

// The file as libical reads it, as every peer built on it does.
Component parse(const QByteArray& ics) {
    // The deleter is a function pointer, so it has to be passed along here; unique_ptr does not
    // call it for a null result.
    return Component(icalparser_parse_string(ics.constData()), icalcomponent_free);
}

// libical files all X- properties under one kind, so they are told apart by name. The first match
// wins, and a missing property gives a null string, which compares equal to an empty one.
QString xProperty(icalcomponent* component, const char* name) {
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_X_PROPERTY))
        if (qstrcmp(icalproperty_get_x_name(p), name) == 0)
            return QString::fromUtf8(icalproperty_get_x(p));
    return {};
}

QString summaryOf(icalcomponent* event) {
    const char* summary = icalcomponent_get_summary(event);
    // An event without a summary gives a null pointer, read here as an empty string.
    return summary ? QString::fromUtf8(summary) : QString();
}

QString colorOf(icalcomponent* event) {
    icalproperty* color = icalcomponent_get_first_property(event, ICAL_COLOR_PROPERTY);
    return color ? QString::fromUtf8(icalproperty_get_color(color)) : QString();
}

// What libical reported it could not read, anywhere in the file.
int errorCount(icalcomponent* component) {
    // libical marks what it could not parse with X-LIC-ERROR properties on the component
    // concerned, so counting at the root alone would miss errors inside events. The loop's
    // position is kept in each component, so the recursion into a child does not disturb it.
    int errors = icalcomponent_count_properties(component, ICAL_XLICERROR_PROPERTY);
    for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         child; child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        errors += errorCount(child);
    return errors;
}

EventModel eventOf(const QString& title, const QString& emoji, const QString& color = {}) {
    EventModel made;
    made.id = QStringLiteral("e1");
    // This must equal the id set in calendar below; it is the link by which an event without a
    // colour gets its calendar's.
    made.calendarId = QStringLiteral("trips");
    made.title = title;
    made.emoji = emoji;
    made.categoryColor = color;
    made.dateStart = DateProps::fromDateTime(QDate(2025, 5, 12));
    made.dateEnd = made.dateStart;
    return made;
}

CalendarModel calendar(const QString& name, const QString& color) {
    CalendarModel made;
    made.id = QStringLiteral("trips");
    made.name = name;
    // No expected summary contains this emoji: an event without one of its own must not borrow it.
    made.emoji = QStringLiteral("✈️");
    made.color = color;
    return made;
}

// The pointer is borrowed from the tree and must not be freed. Callers keep the root in a variable
// for that reason.
icalcomponent* firstEvent(const Component& root) {
    return icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT);
}

} // namespace

class TestIcsWriter : public QObject {
    Q_OBJECT

private slots:
    void peersShowWhatTheAppShows_data();
    void peersShowWhatTheAppShows();
    void textSurvivesEscaped_data();
    void textSurvivesEscaped();
    void ownImportTakesTheSummaryApartExactly_data();
    void ownImportTakesTheSummaryApartExactly();
};

// The summary as other programs show it, and the colour by its CSS name: the event's own,
// else its calendar's.
void TestIcsWriter::peersShowWhatTheAppShows_data() {
    // An empty colour stands for an event that has none of its own.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("emoji");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("colorName");
    QTest::newRow("emoji and title") << "Mum"
                                     << "🎂"
                                     << "#ff0000"
                                     << "🎂 Mum"
                                     << "red";
    // With no title the summary is the emoji alone, without a trailing space. The colour is a few
    // steps off #ff0000, so it tests the choice of a close CSS name and not an exact match.
    QTest::newRow("only an emoji") << ""
                                   << "🎉"
                                   << "#fe0203"
                                   << "🎉"
                                   << "red";
    QTest::newRow("no emoji") << "Dentist"
                              << ""
                              << "#6f97b8"
                              << "Dentist"
                              << "cadetblue";
    // The event has no colour, so the calendar's #2196f3 decides; dodgerblue, #1e90ff, is close to
    // it.
    QTest::newRow("the calendar's colour") << "Rome"
                                           << "🏛️"
                                           << ""
                                           << "🏛️ Rome"
                                           << "dodgerblue";
    // The colour may also be a name instead of a hex value, and has to end up as a CSS name all
    // the same.
    QTest::newRow("a palette name") << "Rome"
                                    << "🏛️"
                                    << "cerulean"
                                    << "🏛️ Rome"
                                    << "cadetblue";
}

void TestIcsWriter::peersShowWhatTheAppShows() {
    QFETCH(QString, title);
    QFETCH(QString, emoji);
    QFETCH(QString, color);
    QFETCH(QString, summary);
    QFETCH(QString, colorName);
    const QByteArray ics = IcsWriter::write({eventOf(title, emoji, color)},
                                            {calendar("Trips", "#2196f3")}, "Trips", stamp);
    const Component root = parse(ics);
    // Checked first, since values from a file that libical could only read in part would say
    // little.
    QCOMPARE(errorCount(root.get()), 0);
    QCOMPARE(summaryOf(firstEvent(root)), summary);
    QCOMPARE(colorOf(firstEvent(root)), colorName);
    // The calendar's colour is kept exactly, as upper-case hex, whereas the event's COLOR is
    // reduced to a name.
    QCOMPARE(xProperty(root.get(), "X-APPLE-CALENDAR-COLOR"), "#2196F3");
}

// Every text property read back by libical as it was written; control characters other than
// tabs and line breaks are dropped.
void TestIcsWriter::textSurvivesEscaped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QByteArray>("written"); // the calendar's name in the file
    // Semicolons and commas separate values in iCalendar, so each gets a backslash in the file and
    // loses it on reading.
    QTest::newRow("separators") << "Trips; 2028, fun"
                                << "Trips; 2028, fun"
                                << QByteArray("X-WR-CALNAME:Trips\\; 2028\\, fun\r\n");
    // A backslash is doubled, and both \n and \r\n become the two characters \n in the file. A
    // CRLF in the text thus comes back as a plain line break.
    QTest::newRow("backslash and lines")
        << "C:\\trips\nand more\r\nlines"
        << "C:\\trips\nand more\nlines"
        << QByteArray("X-WR-CALNAME:C:\\\\trips\\nand more\\nlines\r\n");
    // The bell, the escape character and DEL go, the tab stays. Of the escape sequence, the
    // printable [0m remains.
    QTest::newRow("control characters")
        << "Bell\a\x1b[0m\tTab\x7f"
        << "Bell[0m\tTab" << QByteArray("X-WR-CALNAME:Bell[0m\tTab\r\n");
    // Six copies make 131 bytes in UTF-8, well over one line, with two-byte letters spread through
    // the text so that a fold inside a character could show up.
    const QString longName = QStringLiteral("Été, über; straße ").repeated(6).trimmed();
    // The empty last column matches any output, so this row leaves the raw bytes to the line
    // length check and the reading back.
    QTest::newRow("folded") << longName << longName << QByteArray();
}

void TestIcsWriter::textSurvivesEscaped() {
    QFETCH(QString, text);
    QFETCH(QString, read);
    QFETCH(QByteArray, written);
    // The same text serves as event title, calendar name and file name, so one row covers three
    // properties.
    const QByteArray ics =
        IcsWriter::write({eventOf(text, "🎂")}, {calendar(text, "#2196f3")}, text, stamp);
    QVERIFY2(ics.contains(written), ics.constData());
    // Splitting at \n leaves the CR on each line, hence 76. The size is in bytes, which is what
    // the folding limit counts.
    for (const QByteArray& line : ics.split('\n'))
        QVERIFY2(line.size() <= 76, line.constData()); // 75 octets and the CR
    const Component root = parse(ics);
    QCOMPARE(errorCount(root.get()), 0);
    icalcomponent* vevent = firstEvent(root);
    QCOMPARE(xProperty(root.get(), "X-WR-CALNAME"), read);
    QCOMPARE(xProperty(vevent, "X-LUMERA-CALENDAR"), read);
    QCOMPARE(summaryOf(vevent), "🎂 " + read);
}

// What the importer gets from a file written here once it takes the emoji off the summary
// with titleFromSummary: the title and emoji as they were.
void TestIcsWriter::ownImportTakesTheSummaryApartExactly_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("emoji");
    QTest::newRow("emoji and title") << "Mum"
                                     << "🎂";
    QTest::newRow("only an emoji") << ""
                                   << "🎂";
    // Only one emoji may come off the front of the summary; removing repeated ones would eat into
    // the title.
    QTest::newRow("title starts with the emoji") << "🎂 cake"
                                                 << "🎂";
    // The emoji to remove is the one stored with the event, so the one that opens the title has to
    // stay.
    QTest::newRow("title starts with another emoji") << "🎉 party"
                                                     << "📅";
    QTest::newRow("joined emoji") << "Family"
                                  << "👨‍👩‍👧";
    QTest::newRow("flag") << "Berlin; day 1–3"
                          << "🇩🇪";
    QTest::newRow("no emoji") << "Dentist"
                              << "";
}

void TestIcsWriter::ownImportTakesTheSummaryApartExactly() {
    QFETCH(QString, title);
    QFETCH(QString, emoji);
    // No calendars and no name are passed, so the writer also has to manage an event whose
    // calendar it is not given.
    const Component root = parse(IcsWriter::write({eventOf(title, emoji)}, {}, {}, stamp));
    icalcomponent* vevent = firstEvent(root);
    const QString readEmoji = xProperty(vevent, "X-LUMERA-EMOJI");
    QCOMPARE(readEmoji, emoji);
    // simplified trims the ends and reduces runs of white space to one space, so titles in the
    // table must not contain double spaces or line breaks, or they could not come back equal.
    QCOMPARE(IcsWriter::titleFromSummary(summaryOf(vevent).simplified(), readEmoji), title);
}

QTEST_MAIN(TestIcsWriter)
#include "tst_ics_writer.moc"
