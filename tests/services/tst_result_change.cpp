/*
 * Tests that a list of documents can be brought up to date by a step that names only what left and
 * what came. The first test writes such steps by hand and applies them. The second lets a
 * ResultDiff compute them: it remembers the result of its previous call, so its first answer is
 * the whole list and its second a step from there. Applying that step to the first list must give
 * the second.
 */
#include <app/services/result_change.h>
#include <tests/support/result_steps.h>

#include <QSet>
#include <QTest>
#include <algorithm>

class TestResultChange : public QObject {
    Q_OBJECT
private slots:
    void stepsApplyInPlace_data();
    void stepsApplyInPlace();
    void diffKeepsSharedDocuments_data();
    void diffKeepsSharedDocuments();
};

namespace {

using ResultSteps::applied;
using ResultSteps::idsOf;

// The id doubles as the title, so the documents differ in their data too.
QList<DocumentSnapshot> documentsNamed(const QStringList& ids) {
    QList<DocumentSnapshot> documents;
    for (const QString& id : ids)
        documents.append({id, {{"title", id}}});
    return documents;
}

} // namespace

void TestResultChange::stepsApplyInPlace_data() {
    QTest::addColumn<QStringList>("before");
    // Positions in the list as it was before the step, ascending.
    QTest::addColumn<QList<qsizetype>>("left");
    QTest::addColumn<QStringList>("came");
    // Positions in the finished list, ascending, one for each document in `came`.
    QTest::addColumn<QList<qsizetype>>("cameAt");
    QTest::addColumn<QStringList>("after");
    const QStringList abcd{"a", "b", "c", "d"};
    QTest::newRow("one changed in place") << abcd << QList<qsizetype>{1} << QStringList{"B"}
                                          << QList<qsizetype>{1} << QStringList{"a", "B", "c", "d"};
    // A move is a leave and a come: without a, three documents remain, so the new one goes to
    // position 3.
    QTest::newRow("first moved last") << abcd << QList<qsizetype>{0} << QStringList{"A"}
                                      << QList<qsizetype>{3} << QStringList{"b", "c", "d", "A"};
    // Both positions count in the old list: b and d leave, although d is at 2 once b is gone.
    QTest::newRow("several left, one came at the front")
        << abcd << QList<qsizetype>{1, 3} << QStringList{"x"} << QList<qsizetype>{0}
        << QStringList{"x", "a", "c"};
    // Position 5 already counts x: with it the list has five documents, and y goes after them.
    QTest::newRow("came between, none left")
        << abcd << QList<qsizetype>{} << QStringList{"x", "y"} << QList<qsizetype>{1, 5}
        << QStringList{"a", "x", "b", "c", "d", "y"};
    QTest::newRow("all left") << abcd << QList<qsizetype>{0, 1, 2, 3} << QStringList{}
                              << QList<qsizetype>{} << QStringList{};
    QTest::newRow("into an empty result")
        << QStringList{} << QList<qsizetype>{} << QStringList{"x", "y"} << QList<qsizetype>{0, 1}
        << QStringList{"x", "y"};
}

void TestResultChange::stepsApplyInPlace() {
    QFETCH(QStringList, before);
    QFETCH(QList<qsizetype>, left);
    QFETCH(QStringList, came);
    QFETCH(QList<qsizetype>, cameAt);
    QFETCH(QStringList, after);
    const ResultChange change{false, documentsNamed(came), cameAt, left};
    QCOMPARE(idsOf(applied(documentsNamed(before), change)), after);
}

// A long result changed as commits change it: the step names only the documents that are not
// the last result's (shared) copies, and applied to the last result gives the new one.
void TestResultChange::diffKeepsSharedDocuments_data() {
    // Picks the branch in the test; any name it does not know reverses the list.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("onlyChanged"); // a new order may hand on a few unchanged ones
    QTest::newRow("one changed") << "change" << true;
    QTest::newRow("one removed") << "remove" << true;
    QTest::newRow("one added") << "add" << true;
    QTest::newRow("every other removed") << "thin" << true;
    QTest::newRow("reversed") << "reverse" << false;
}

void TestResultChange::diffKeepsSharedDocuments() {
    QFETCH(QString, change);
    QFETCH(bool, onlyChanged);
    QStringList ids;
    for (int i = 0; i < 100; ++i)
        ids.append(QString::number(i));
    const QList<DocumentSnapshot> before = documentsNamed(ids);
    ResultDiff diff;
    // There is no earlier result to compare with yet.
    const ResultChange first = diff(before);
    QVERIFY(first.whole);
    QCOMPARE(idsOf(first.documents), ids);

    QList<DocumentSnapshot> after = before;
    QStringList fresh;
    if (change == "change") {
        // Only this copy changes; `before` must keep its old title, since the step is applied to
        // it below.
        after[50].data.insert("title", "Changed");
        fresh = {"50"};
    } else if (change == "remove") {
        after.removeAt(50);
    } else if (change == "add") {
        after.insert(50, documentsNamed({"new"}).first());
        fresh = {"new"};
    } else if (change == "thin") {
        // Goes from the end so that a removal does not shift the positions still to visit: 99, 97
        // and so on to 1 go, and the 50 even ones stay.
        for (qsizetype i = after.size() - 1; i >= 0; i -= 2)
            after.removeAt(i);
    } else {
        std::reverse(after.begin(), after.end());
    }
    const ResultChange step = diff(after);
    QVERIFY(!step.whole);
    const QList<DocumentSnapshot> result = applied(before, step);
    QCOMPARE(idsOf(result), idsOf(after));
    for (qsizetype i = 0; i < result.size(); ++i)
        QCOMPARE(result.at(i).data, after.at(i).data);
    // After a removal `fresh` is empty: the step may hand on no document at all.
    if (onlyChanged)
        QCOMPARE(idsOf(step.documents), fresh);
}

QTEST_GUILESS_MAIN(TestResultChange)
#include "tst_result_change.moc"
