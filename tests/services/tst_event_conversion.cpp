/*
 * Feeds sequences of results to an EventConversion object and compares the lists it returns. The
 * converter carries state from call to call, so the order of the calls within a test matters.
 * Titles are checked through flat "id:title" texts. Sharing is checked by identity: itemAt() for
 * records, and the address of the character data for texts.
 */
#include <app/services/event_conversion.h>

#include <QTest>

class TestEventConversion : public QObject {
    Q_OBJECT
private slots:
    void eachStepShowsTheDocumentsAsTheyAreNow();
    void anUnchangedUnreadableDocumentIsLoggedOnce();
    void aMovedWindowSharesTheEventsItStillHolds();
    void textsThatEventsRepeatAreHeldOnce();
};

namespace {

// The document id travels beside the field map, not in the model, whose id is left unset here.
DocumentSnapshot eventDocument(const QString& id, const QString& title) {
    EventModel event;
    event.userId = QStringLiteral("me");
    event.title = title;
    event.dateStart = {2, 5, 2025};
    event.dateEnd = {3, 5, 2025};
    return {id, event.toMap()};
}

// A whole result lists its documents in order, so both position lists stay empty.
ResultChange whole(QList<DocumentSnapshot> documents) {
    return {true, std::move(documents), {}, {}};
}

QStringList titles(const EventList& events) {
    QStringList out;
    for (const EventModel& event : events)
        out.append(event.id + ':' + event.title);
    return out;
}

} // namespace

void TestEventConversion::eachStepShowsTheDocumentsAsTheyAreNow() {
    EventConversion convert;
    const EventList first =
        convert(whole({eventDocument("a", "Dentist"), eventDocument("b", "Flight")})).events;
    QCOMPARE(titles(first), (QStringList{"a:Dentist", "b:Flight"}));

    // b changed and moved to the front, c is new: a stays the same record.
    ResultChange step{
        false, {eventDocument("b", "Flight home"), eventDocument("c", "Concert")}, {0, 2}, {1}};
    // Removals use positions in the old list and insertions positions in the new one: [a, b]
    // without 1 is [a], then b goes to 0 and c to 2, giving [b, a, c].
    const EventList second = convert(step).events;
    QCOMPARE(titles(second), (QStringList{"b:Flight home", "a:Dentist", "c:Concert"}));
    QCOMPARE(second.itemAt(1), first.itemAt(0));

    // A whole result (after an error) starts again; one in steps shows once complete.
    ResultChange start = whole({eventDocument("x", "Early")});
    // The incomplete start with x must not leak into the next whole result, which shows d alone.
    start.complete = false;
    QVERIFY(!convert(start).complete);
    QCOMPARE(titles(convert(whole({eventDocument("d", "Dinner")})).events),
             QStringList{"d:Dinner"});
    // A step that removes position 0 of the one-item list leaves it empty.
    QCOMPARE(convert(ResultChange{false, {}, {}, {0}}).events.size(), 0);
}

void TestEventConversion::anUnchangedUnreadableDocumentIsLoggedOnce() {
    EventConversion convert;
    DocumentSnapshot bad = eventDocument("bad", "Broken");
    // Text in place of the date makes this one document unreadable while its other fields stay
    // good.
    bad.data.insert("dateStart", "not a date");
    const DocumentSnapshot good = eventDocument("good", "Fine");
    // Must be set before the conversion; Qt Test also fails the test if the expected message never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Event bad could not be read"));
    EventConversion::Result first = convert(whole({bad, good}));
    QCOMPARE(first.unreadable, 1);
    QCOMPARE(titles(first.events), QStringList{"good:Fine"});

    // From here on a second warning about the same document fails the test.
    QTest::failOnWarning(QRegularExpression("could not be read"));
    // Positions count unreadable documents too: 0 is bad, although the event list shows just good.
    // Bad is taken out and put back at 1 with the same content, so it still counts as unreadable.
    EventConversion::Result moved = convert(ResultChange{false, {bad}, {1}, {0}});
    QCOMPARE(moved.unreadable, 1);
    QCOMPARE(titles(moved.events), QStringList{"good:Fine"});
    EventConversion::Result again = convert(whole({good, bad}));
    QCOMPARE(again.unreadable, 1);
}

void TestEventConversion::aMovedWindowSharesTheEventsItStillHolds() {
    EventConversion before;
    const EventList earlier =
        before(whole({eventDocument("a", "Dentist"), eventDocument("b", "Flight")})).events;

    // The new window's first result comes in two steps: a is unchanged, b changed, c is new.
    EventConversion moved(earlier);
    // The first step brings b alone; the second adds a at 1 and c at 2 around it.
    ResultChange start = whole({eventDocument("b", "Flight home")});
    start.complete = false;
    QVERIFY(!moved(start).complete);
    const EventList first =
        moved(
            ResultChange{
                false, {eventDocument("a", "Dentist"), eventDocument("c", "Concert")}, {1, 2}, {}})
            .events;
    QCOMPARE(titles(first), (QStringList{"b:Flight home", "a:Dentist", "c:Concert"}));
    QCOMPARE(first.itemAt(1), earlier.itemAt(0));
    // The changed b needs a record of its own, because the earlier list still shows the old title.
    QVERIFY(first.itemAt(0) != earlier.itemAt(1));
    QCOMPARE(earlier.at(1).title, QStringLiteral("Flight"));

    // A whole result that comes later in the same list (a listen moved anew) shares too.
    const EventList again =
        moved(whole({eventDocument("c", "Concert"), eventDocument("d", "Dinner")})).events;
    QCOMPARE(titles(again), (QStringList{"c:Concert", "d:Dinner"}));
    QCOMPARE(again.itemAt(0), first.itemAt(2));
}

void TestEventConversion::textsThatEventsRepeatAreHeldOnce() {
    // Each document decoded on its own: every text a separate copy, as the store gives them.
    const auto decoded = [](const QString& id) {
        // fromLatin1() allocates new text on each call, so the two titles start out at different
        // addresses.
        DocumentSnapshot document = eventDocument(id, QString::fromLatin1("Same title"));
        // Building a QString from a character pointer copies the text, so equal addresses after
        // the conversion come from the converter and not from Qt's implicit sharing.
        for (const char* field : {"userId", "calendarId", "emoji", "categoryColor"})
            document.data.insert(field, QString(document.data.value(field).toString().data()));
        return document;
    };
    EventConversion convert;
    const EventList events = convert(whole({decoded("a"), decoded("b")})).events;
    const EventModel& a = events.at(0);
    const EventModel& b = events.at(1);
    // These compare pointers, not text: equal but separate copies would fail.
    QCOMPARE(a.userId.constData(), b.userId.constData());
    QCOMPARE(a.calendarId.constData(), b.calendarId.constData());
    QCOMPARE(a.emoji.constData(), b.emoji.constData());
    QCOMPARE(a.categoryColor.constData(), b.categoryColor.constData());
    QVERIFY(a.title.constData() != b.title.constData()); // only the texts many events repeat
}

QTEST_GUILESS_MAIN(TestEventConversion)
#include "tst_event_conversion.moc"
