/*
 * Runs hand-written iCalendar text through IcsReader and compares the entries, the skip messages
 * or the AppError that come out. Input is built from the inside out: event lines go into vevent,
 * its result into calendar, and repeated multiplies a fragment to the size a limit test needs.
 * berlinReader pins the time zone and the date horizon, so expected days depend neither on the
 * machine nor on today. Qt Test pairs a slot with the one of the same name ending in _data and
 * runs it once per row of that table.
 */
#include <app/models/event_model.h>
#include <app/services/ics_reader.h>
#include <app/utils/errors.h>

#include <QTest>

namespace {

// A VCALENDAR around `body`, with CRLF line ends as files have them.
QByteArray calendar(const QString& body) {
    // The body is joined directly to the END line, so it must be empty or end in a line break;
    // otherwise its last property would swallow END:VCALENDAR.
    QString text = QStringLiteral("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Tests//EN\n") + body +
                   QStringLiteral("END:VCALENDAR\n");
    // The replacement runs after joining and turns each \n into CRLF, so callers write plain \n. A
    // body already holding \r\n would come out with a doubled CR.
    return text.replace(u'\n', QStringLiteral("\r\n")).toUtf8();
}

// As in calendar, the lines passed in must end in \n, or END:VEVENT would become part of the last
// one.
QString vevent(const QString& lines) {
    return QStringLiteral("BEGIN:VEVENT\n") + lines + QStringLiteral("END:VEVENT\n");
}

// "title first..last [occurrence]" per entry, in file order.
QStringList describe(const QList<IcsEntry>& entries) {
    QStringList lines;
    for (const IcsEntry& entry : entries) {
        // The three texts go into one arg call, which fills the markers in a single pass; with
        // chained calls, a title containing %1 would itself be filled in.
        QString line =
            QStringLiteral("%1 %2..%3")
                .arg(entry.emoji.isEmpty() ? entry.title : entry.emoji + u' ' + entry.title,
                     entry.first.toString(Qt::ISODate), entry.last.toString(Qt::ISODate));
        // An expected string without brackets therefore also asserts that the entry carries no
        // occurrence, which is what the rows with single events rely on.
        if (!entry.occurrence.isEmpty())
            line += QStringLiteral(" [%1]").arg(entry.occurrence);
        lines.append(line);
    }
    return lines;
}

// The horizon runs from 2024 to the end of 2031. Dates in the tables have to fall inside it unless
// a row is about the horizon itself, and a caller that passes no limits gets the defaults.
IcsReader berlinReader(IcsReader::Limits limits = {}) {
    return IcsReader(QTimeZone("Europe/Berlin"), QDate(2024, 1, 1), QDate(2031, 12, 31), limits);
}

// A zone of the file's own, with New York's rules under another name.
const QString easternZone =
    QStringLiteral("BEGIN:VTIMEZONE\nTZID:Custom Eastern\n"
                   "BEGIN:DAYLIGHT\nTZOFFSETFROM:-0500\nTZOFFSETTO:-0400\nDTSTART:20070311T020000\n"
                   "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\nEND:DAYLIGHT\n"
                   "BEGIN:STANDARD\nTZOFFSETFROM:-0400\nTZOFFSETTO:-0500\nDTSTART:20071104T020000\n"
                   "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\nEND:STANDARD\nEND:VTIMEZONE\n");

} // namespace

// Slots ending in _data fill tables and are not run as tests themselves. longTitlesAreShortened
// has no such twin and runs once.
class TestIcsReader : public QObject {
    Q_OBJECT

private slots:
    void readsEntries_data();
    void readsEntries();
    void hostileFilesAreRefusedOrCapped_data();
    void hostileFilesAreRefusedOrCapped();
    void nestingIsRefusedInEverySpelling_data();
    void nestingIsRefusedInEverySpelling();
    void longTitlesAreShortened();
    void splitsLeadingEmoji_data();
    void splitsLeadingEmoji();
};

// Expected strings are local days in Berlin, both ends included, while the files give exclusive
// ends, UTC or other zones. The last column counts skip messages rather than lost events.
void TestIcsReader::readsEntries_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("skipped");

    // DTEND names the first day after the event, so 10 to 13 March covers the 10th, 11th and 12th.
    QTest::newRow("whole days, DTEND exclusive")
        << calendar(vevent(
               "UID:a\nSUMMARY:Trip\nDTSTART;VALUE=DATE:20250310\nDTEND;VALUE=DATE:20250313\n"))
        << QStringList{"Trip 2025-03-10..2025-03-12"} << 0;
    QTest::newRow("whole day without DTEND is one day")
        << calendar(vevent("UID:a\nSUMMARY:Day\nDTSTART;VALUE=DATE:20250310\n"))
        << QStringList{"Day 2025-03-10..2025-03-10"} << 0;
    // Two days from 10 March end, exclusively, on the 12th, which leaves the 11th as the last day.
    QTest::newRow("whole day with DURATION")
        << calendar(vevent("UID:a\nSUMMARY:Fair\nDTSTART;VALUE=DATE:20250310\nDURATION:P2D\n"))
        << QStringList{"Fair 2025-03-10..2025-03-11"} << 0;
    QTest::newRow("timed without DTEND is its start day")
        << calendar(vevent("UID:a\nSUMMARY:Call\nDTSTART:20250310T090000Z\n"))
        << QStringList{"Call 2025-03-10..2025-03-10"} << 0;
    // Berlin is an hour ahead of UTC in early March: 22:00 UTC is 23:00 on the 10th and 02:00 UTC
    // is 03:00 on the 11th, so the event touches two days.
    QTest::newRow("timed across local midnight, given in UTC")
        << calendar(
               vevent("UID:a\nSUMMARY:Night\nDTSTART:20250310T220000Z\nDTEND:20250311T020000Z\n"))
        << QStringList{"Night 2025-03-10..2025-03-11"} << 0;
    // Midnight belongs to the 11th, but an end is exclusive for timed events too; taking the date
    // of DTEND as it stands would add a day.
    QTest::newRow("an end at local midnight does not touch the next day")
        << calendar(vevent("UID:a\nSUMMARY:Evening\nDTSTART;TZID=Europe/Berlin:20250310T200000\n"
                           "DTEND;TZID=Europe/Berlin:20250311T000000\n"))
        << QStringList{"Evening 2025-03-10..2025-03-10"} << 0;
    // Los Angeles is already on daylight time, seven hours behind UTC: 20:00 on the 10th is 03:00
    // UTC and 04:00 in Berlin on the 11th.
    QTest::newRow("another zone moves the local day")
        << calendar(vevent("UID:a\nSUMMARY:West\nDTSTART;TZID=America/Los_Angeles:20250310T200000\n"
                           "DTEND;TZID=America/Los_Angeles:20250310T210000\n"))
        << QStringList{"West 2025-03-11..2025-03-11"} << 0;
    // Tokyo is nine hours ahead of UTC, so 07:00 on the 10th is 22:00 UTC and 23:00 in Berlin on
    // the 9th. Were the name not understood and the time taken as local, the result would be the
    // 10th.
    QTest::newRow("a Windows zone name")
        << calendar(
               vevent("UID:a\nSUMMARY:Tokyo\nDTSTART;TZID=Tokyo Standard Time:20250310T070000\n"))
        << QStringList{"Tokyo 2025-03-09..2025-03-09"} << 0;
    // 18:30 on 9 March is daylight time in the file's zone (22:30 UTC, 23:30 in Berlin);
    // read as standard time it would be half past midnight of the 10th.
    QTest::newRow("the file's own zone, after its DST change")
        << calendar(easternZone +
                    vevent("UID:a\nSUMMARY:Show\nDTSTART;TZID=Custom Eastern:20250309T183000\n"))
        << QStringList{"Show 2025-03-09..2025-03-09"} << 0;
    // The wall-clock time repeats, also across Berlin's change to summer time on 30 March.
    QTest::newRow("weekly late evening across DST")
        << calendar(vevent("UID:w\nSUMMARY:Late\nDTSTART;TZID=Europe/Berlin:20250316T233000\n"
                           "RRULE:FREQ=WEEKLY;COUNT=3\n"))
        << QStringList{"Late 2025-03-16..2025-03-16 [2025-03-16]",
                       "Late 2025-03-23..2025-03-23 [2025-03-23]",
                       "Late 2025-03-30..2025-03-30 [2025-03-30]"}
        << 0;
    // The rule gives 6, 13, 20 and 27 January and 3 February. EXDATE removes the 13th, RDATE adds
    // 1 February, and the cancelled override removes the 3rd without a skip message. The moved one
    // shows on the 21st but keeps the 20th as its occurrence, the day the rule gave it.
    QTest::newRow("recurring with EXDATE, RDATE, a moved and a cancelled occurrence")
        << calendar(
               vevent("UID:r\nSUMMARY:Gym\nDTSTART;VALUE=DATE:20250106\nRRULE:FREQ=WEEKLY;COUNT=5\n"
                      "EXDATE;VALUE=DATE:20250113\nRDATE;VALUE=DATE:20250201\n") +
               vevent("UID:r\nRECURRENCE-ID;VALUE=DATE:20250120\nSUMMARY:Gym moved\n"
                      "DTSTART;VALUE=DATE:20250121\n") +
               vevent("UID:r\nRECURRENCE-ID;VALUE=DATE:20250203\nSTATUS:CANCELLED\nSUMMARY:Gym\n"
                      "DTSTART;VALUE=DATE:20250203\n"))
        << QStringList{"Gym 2025-01-06..2025-01-06 [2025-01-06]",
                       "Gym moved 2025-01-21..2025-01-21 [2025-01-20]",
                       "Gym 2025-01-27..2025-01-27 [2025-01-27]",
                       "Gym 2025-02-01..2025-02-01 [2025-02-01]"}
        << 0;
    // The rule has no end and starts in 1990; the eight years from 2024 to 2031 are what the
    // horizon leaves of it.
    QTest::newRow("yearly rule from long ago stays within the horizon")
        << calendar(
               vevent("UID:b\nSUMMARY:🎂 Anna\nDTSTART;VALUE=DATE:19900704\nRRULE:FREQ=YEARLY\n"))
        <<
        [] {
            // One arg call replaces each %1 in the text, so the year lands in all three dates.
            QStringList lines;
            for (int year = 2024; year <= 2031; ++year)
                lines << QStringLiteral("🎂 Anna %1-07-04..%1-07-04 [%1-07-04]").arg(year);
            return lines;
        }()
        << 0;
    // Two events go in and one comes out, yet three messages are expected: an unreadable line
    // inside an event that is otherwise imported is reported as well.
    QTest::newRow("malformed lines are skipped, the rest imported")
        << calendar(
               vevent("UID:bad\nSUMMARY:Broken\nDTSTART:yesterday\n") +
               vevent("UID:ok\nSUMMARY:Fine\nDTSTART;VALUE=DATE:20250401\nTHIS IS NOT A LINE\n"))
        << QStringList{"Fine 2025-04-01..2025-04-01"} << 3;
    // The higher SEQUENCE stands first in the file, so a reader that let the last one win would
    // fail here. The dropped copy is reported.
    QTest::newRow("duplicate UIDs keep the later SEQUENCE")
        << calendar(vevent("UID:d\nSEQUENCE:2\nSUMMARY:New\nDTSTART;VALUE=DATE:20250501\n") +
                    vevent("UID:d\nSEQUENCE:1\nSUMMARY:Old\nDTSTART;VALUE=DATE:20250502\n"))
        << QStringList{"New 2025-05-01..2025-05-01"} << 1;
    // Both are left out silently, hence no skip messages, unlike the dropped duplicate above.
    QTest::newRow("cancelled event and to-dos are left out")
        << calendar(vevent("UID:c\nSTATUS:CANCELLED\nSUMMARY:Off\nDTSTART;VALUE=DATE:20250501\n") +
                    QStringLiteral("BEGIN:VTODO\nUID:t\nSUMMARY:Task\nEND:VTODO\n"))
        << QStringList{} << 0;
}

void TestIcsReader::readsEntries() {
    QFETCH(QByteArray, data);
    QFETCH(QStringList, expected);
    QFETCH(int, skipped);
    const IcsReadResult result = berlinReader().read(data);
    QCOMPARE(describe(result.entries), expected);
    // Only the number of messages is compared; on a mismatch their texts are printed to show what
    // was skipped.
    QVERIFY2(result.skipped.size() == skipped, qPrintable(result.skipped.join(u'\n')));
}

// `count` copies of `text`, numbered from 0 where it says %1.
QString repeated(const QString& text, int count) {
    // Text without a marker is appended as it is, because arg would print a warning for each copy,
    // 100,000 times in the nesting test.
    QString all;
    for (int i = 0; i < count; ++i)
        all += text.contains(u"%1") ? text.arg(i) : text;
    return all;
}

// A row fills either the error or the skipped column. In the refused rows the number of entries is
// not looked at.
void TestIcsReader::hostileFilesAreRefusedOrCapped_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("maxKiB");      // the size cap, 0: the usual one
    QTest::addColumn<QString>("error");   // refused with this text, or
    QTest::addColumn<QString>("skipped"); // read, saying this
    QTest::addColumn<int>("entries");

    // The body is 20,002 bytes with its CRLF and the wrapper adds 66, so 20,068 bytes make the
    // 19.60 KiB in the message, against a cap of 16,384 bytes.
    QTest::newRow("too large") << calendar(QString(20000, u'x') + u'\n') << 16
                               << "too large to import (19.60 KiB; at most 16.00 KiB)" << QString()
                               << 0;
    QTest::newRow("not iCalendar") << QByteArray("name,date\nAnna,2025-01-01\n") << 0
                                   << "not an iCalendar file" << QString() << 0;
    // The step limit stops the rule after 100,000 minutes, about 69.4 days. Times on the same day
    // yield one entry, so 70 days begun give 70 entries.
    QTest::newRow("a million occurrences")
        << calendar(vevent("UID:m\nSUMMARY:Spam\nDTSTART:20240101T000000Z\nRRULE:FREQ=MINUTELY;"
                           "COUNT=1000000\n"))
        << 0 << QString() << "yields too many times" << 70;
    // No 30 February exists, so the rule uses up its steps without a match. Since it yields
    // nothing, the one entry is the event's own start.
    QTest::newRow("a rule that never comes true")
        << calendar(vevent("UID:n\nSUMMARY:Never\nDTSTART:20240101T000000Z\n"
                           "RRULE:FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30\n"))
        << 0 << QString() << "yields too many times" << 1;
    // Each one of these took libical minutes, alone.
    QTest::newRow("20,000 rules every second")
        << calendar(repeated("BEGIN:VEVENT\nUID:s%1\nSUMMARY:S\nDTSTART:20240101T000000Z\n"
                             "RRULE:FREQ=SECONDLY;BYMONTH=12\nEND:VEVENT\n",
                             20000))
        << 0 << QString() << "19995 of them were imported only in part" << 20000;
    // Numbering starts at 0, so Zone 2999 is the last of the zones and lies beyond the limit of
    // 100. The event that names it is still imported.
    QTest::newRow("3,000 time zones")
        << calendar(repeated(QString(easternZone).replace("Custom Eastern", "Zone %1"), 3000) +
                    vevent("UID:z\nSUMMARY:Late\nDTSTART;TZID=Zone 2999:20250310T230000\n"))
        << 0 << QString() << "2900 more time zones than the 100" << 1;
    // The zone's rule has no end and would give a change per second from 1970 on. The event is
    // kept although its zone is reported.
    QTest::newRow("a time zone that changes every second")
        << calendar(QStringLiteral("BEGIN:VTIMEZONE\nTZID:Busy\nBEGIN:STANDARD\n"
                                   "TZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nDTSTART:19700101T000000\n"
                                   "RRULE:FREQ=SECONDLY\nEND:STANDARD\nEND:VTIMEZONE\n") +
                    vevent("UID:b\nSUMMARY:Busy\nDTSTART;TZID=Busy:20250310T120000\n"))
        << 0 << QString() << "The time zone Busy changes too often" << 1;
}

void TestIcsReader::hostileFilesAreRefusedOrCapped() {
    QFETCH(QByteArray, data);
    QFETCH(int, maxKiB);
    QFETCH(QString, error);
    QFETCH(QString, skipped);
    QFETCH(int, entries);
    IcsReader::Limits limits;
    if (maxKiB > 0)
        limits.maxBytes = qint64{maxKiB} * 1024;
    limits.maxRuleSteps = 100000; // minutes: about 70 days
    try {
        const IcsReadResult result = berlinReader(limits).read(data);
        // Reached only when read did not throw, so a row that expects a refusal fails here, before
        // its other columns are looked at.
        QVERIFY2(error.isEmpty(), "the file was not refused");
        QVERIFY2(result.skipped.join(u'\n').contains(skipped),
                 qPrintable(result.skipped.mid(result.skipped.size() - 3).join(u'\n')));
        QCOMPARE(result.entries.size(), entries);
    } catch (const AppError& refused) {
        // The check for an empty error is needed because contains is true for an empty text;
        // without it, an unexpected refusal would pass.
        QVERIFY2(!error.isEmpty() && refused.text().contains(error), qPrintable(refused.text()));
    }
}

// 100,000 nested blocks, closed again, crashed the reader; the nesting limit holds however a
// file spells them.
void TestIcsReader::nestingIsRefusedInEverySpelling_data() {
    // Each row is one way to open a block, repeated without ever closing it properly in between,
    // so the depth grows with each copy.
    QTest::addColumn<QString>("begin");
    QTest::newRow("capitals") << "BEGIN:X-DEEP\n";
    QTest::newRow("capitalised") << "Begin:X-DEEP\n";
    QTest::newRow("mixed case") << "bEgIn:x-deep\n";
    // A line break followed by a space or a tab continues the line before, so this reads as BEGIN
    // once unfolded. Counting raw lines would miss it.
    QTest::newRow("folded in the name") << "BE\n GIN:X-DEEP\n";
    QTest::newRow("folded with a tab") << "Beg\n\tin:X-DEEP\n";
    QTest::newRow("with a parameter") << "BEGIN;X-A=1:X-DEEP\n";
    // An END with another name must not close the block. If it did, the depth would go up and down
    // by one and never reach the limit.
    QTest::newRow("closed by another name") << "BEGIN:X-DEEP\nEND:X-OTHER\n";
}

void TestIcsReader::nestingIsRefusedInEverySpelling() {
    QFETCH(QString, begin);
    const QByteArray data = calendar(repeated(begin, 100000) + repeated("END:X-DEEP\n", 100000));
    try {
        berlinReader().read(data);
        // The result of read is of no interest: getting past it at all is the failure.
        QFAIL("the file was read");
    } catch (const AppError& refused) {
        // Matching the text keeps a refusal for some other reason, such as size, from passing as
        // the nesting limit.
        QVERIFY2(refused.text().contains("nests its parts more than 8 deep"),
                 qPrintable(refused.text()));
    }
}

// One rule for titles: an imported one is cut where a typed one stops, never inside an emoji.
void TestIcsReader::longTitlesAreShortened() {
    // The family emoji is three emoji held together by joiners, eight UTF-16 units, and starts at
    // the last place the limit allows. It does not fit whole, so it has to go whole, leaving one
    // character less than the maximum.
    const QString title = QString(EventModel::maxTitleLength - 1, u'a') +
                          QStringLiteral("👨‍👩‍👧") + QString(5000, u'b');
    const IcsReadResult result =
        berlinReader().read(calendar(vevent("UID:t\nSUMMARY:" + title +
                                            "\nDTSTART;VALUE=DATE:20250101\nRRULE:FREQ=DAILY;"
                                            "COUNT=3\n")));
    QCOMPARE(result.entries.size(), 3);
    for (const IcsEntry& entry : result.entries)
        QCOMPARE(entry.title, QString(EventModel::maxTitleLength - 1, u'a'));
    // The title is shortened once for the event, so three occurrences still give a single message.
    QCOMPARE(result.skipped.size(), 1);
    QVERIFY2(result.skipped.first().contains("its title was longer than 200 characters"),
             qPrintable(result.skipped.first()));
}

// The space after a leading emoji belongs to neither part. Without an emoji in front, the title
// comes back unchanged.
void TestIcsReader::splitsLeadingEmoji_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("emoji");
    QTest::addColumn<QString>("rest");
    QTest::newRow("emoji and space") << "🎂 Anna"
                                     << "🎂"
                                     << "Anna";
    // Cutting after the first code point would leave a joiner and two more people at the front of
    // the title.
    QTest::newRow("joined family") << "👨‍👩‍👧 Visit"
                                   << "👨‍👩‍👧"
                                   << "Visit";
    // A flag is a pair of regional indicator letters, which have to stay together.
    QTest::newRow("flag") << "🇫🇷 Paris"
                          << "🇫🇷"
                          << "Paris";
    QTest::newRow("no emoji") << "Plain 🎉"
                              << ""
                              << "Plain 🎉";
    // Unicode gives plain digits the Emoji property too, so a test of that property alone would
    // take the 1 off.
    QTest::newRow("digit first") << "1 on 1"
                                 << ""
                                 << "1 on 1";
}

void TestIcsReader::splitsLeadingEmoji() {
    QFETCH(QString, title);
    QFETCH(QString, emoji);
    QFETCH(QString, rest);
    const auto [foundEmoji, foundRest] = IcsReader::splitLeadingEmoji(title);
    QCOMPARE(foundEmoji, emoji);
    QCOMPARE(foundRest, rest);
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc file is included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestIcsReader)
#include "tst_ics_reader.moc"
