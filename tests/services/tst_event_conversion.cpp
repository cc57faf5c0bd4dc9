#include <app/services/event_conversion.h>

#include <QTest>

class TestEventConversion : public QObject {
    Q_OBJECT
private slots:
    void eachResultShowsTheDocumentsAsTheyAreNow();
    void anUnchangedUnreadableDocumentIsLoggedOnce();
};

namespace {

DocumentSnapshot eventDocument(const QString& id, const QString& title) {
    EventModel event;
    event.userId = QStringLiteral("me");
    event.title = title;
    event.dateStart = {2, 5, 2025};
    event.dateEnd = {3, 5, 2025};
    return {id, event.toMap()};
}

QStringList titles(const QList<EventModel>& events) {
    QStringList out;
    for (const EventModel& event : events)
        out.append(event.id + ':' + event.title);
    return out;
}

} // namespace

void TestEventConversion::eachResultShowsTheDocumentsAsTheyAreNow() {
    EventConversion convert;
    const DocumentSnapshot a = eventDocument("a", "Dentist");
    const DocumentSnapshot b = eventDocument("b", "Flight");
    QCOMPARE(titles(convert({a, b}).events), (QStringList{"a:Dentist", "b:Flight"}));

    // b changed (new data), a did not (the same shared data), c is new, in a new order.
    DocumentSnapshot changed = b;
    changed.data.insert("title", "Flight home");
    const DocumentSnapshot c = eventDocument("c", "Concert");
    QCOMPARE(titles(convert({c, changed, a}).events),
             (QStringList{"c:Concert", "b:Flight home", "a:Dentist"}));

    // Equal data that is not shared is converted again, and gives the same record.
    QCOMPARE(titles(convert({eventDocument("a", "Dentist")}).events), QStringList{"a:Dentist"});
    QCOMPARE(convert({}).events.size(), 0);
    // A document seen before the empty result is not taken from then.
    QCOMPARE(titles(convert({changed}).events), QStringList{"b:Flight home"});
}

void TestEventConversion::anUnchangedUnreadableDocumentIsLoggedOnce() {
    EventConversion convert;
    DocumentSnapshot bad = eventDocument("bad", "Broken");
    bad.data.insert("dateStart", "not a date");
    const DocumentSnapshot good = eventDocument("good", "Fine");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Event bad could not be read"));
    EventConversion::Result first = convert({bad, good});
    QCOMPARE(first.unreadable, 1);
    QCOMPARE(titles(first.events), QStringList{"good:Fine"});

    QTest::failOnWarning(QRegularExpression("could not be read"));
    EventConversion::Result again = convert({good, bad});
    QCOMPARE(again.unreadable, 1);
    QCOMPARE(titles(again.events), QStringList{"good:Fine"});
}

QTEST_GUILESS_MAIN(TestEventConversion)
#include "tst_event_conversion.moc"
