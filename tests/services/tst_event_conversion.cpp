#include <app/services/event_conversion.h>

#include <QSet>
#include <QTest>
#include <algorithm>

class TestEventConversion : public QObject {
    Q_OBJECT
private slots:
    void eachResultShowsTheDocumentsAsTheyAreNow();
    void anUnchangedUnreadableDocumentIsLoggedOnce();
    void unchangedDocumentsKeepTheirRecords_data();
    void unchangedDocumentsKeepTheirRecords();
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

QStringList titles(const EventList& events) {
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

// A long result changed as commits change it: the records of the unchanged documents are the
// very items of the last result; only the others are new.
void TestEventConversion::unchangedDocumentsKeepTheirRecords_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("reused"); // a new order may convert a few documents again
    QTest::newRow("one changed") << "change" << true;
    QTest::newRow("one removed") << "remove" << true;
    QTest::newRow("one added") << "add" << true;
    QTest::newRow("every other removed") << "thin" << true;
    QTest::newRow("reversed") << "reverse" << false;
}

void TestEventConversion::unchangedDocumentsKeepTheirRecords() {
    QFETCH(QString, change);
    QFETCH(bool, reused);
    QList<DocumentSnapshot> before;
    for (int i = 0; i < 100; ++i)
        before.append(eventDocument(QString::number(i), QStringLiteral("Event %1").arg(i)));
    EventConversion convert;
    const EventList first = convert(before).events;

    QList<DocumentSnapshot> after = before;
    QSet<QString> fresh;
    if (change == "change") {
        after[50].data.insert("title", "Changed");
        fresh = {"50"};
    } else if (change == "remove") {
        after.removeAt(50);
    } else if (change == "add") {
        after.insert(50, eventDocument("new", "New"));
        fresh = {"new"};
    } else if (change == "thin") {
        for (qsizetype i = after.size() - 1; i >= 0; i -= 2)
            after.removeAt(i);
    } else {
        std::reverse(after.begin(), after.end());
    }
    const EventList second = convert(after).events;

    QCOMPARE(second.size(), after.size());
    QHash<QString, EventList::Item> firstById;
    for (qsizetype i = 0; i < first.size(); ++i)
        firstById.insert(first.at(i).id, first.itemAt(i));
    for (qsizetype i = 0; i < second.size(); ++i) {
        const EventModel& event = second.at(i);
        QCOMPARE(event.id, after.at(i).id);
        QCOMPARE(event.title, after.at(i).data.value("title").toString());
        if (reused)
            QCOMPARE(second.itemAt(i) == firstById.value(event.id), !fresh.contains(event.id));
    }
}

QTEST_GUILESS_MAIN(TestEventConversion)
#include "tst_event_conversion.moc"
