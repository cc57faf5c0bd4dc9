/*
 * Checks the geometry of the emoji grid without a widget: columns, section positions, hit tests
 * and the items within a band. The tests share sample(), a layout of three sections, the last one
 * empty, in content coordinates that start at the top of the first title. At the sample's width of
 * 310 the cells start at x = 11, which the expected points build on. cellRect() and itemAt() are
 * checked against each other as well as against worked-out places.
 */
#include <app/ui/emoji/emoji_grid_layout.h>

#include <QTest>

using Item = EmojiGridLayout::Item;

namespace {

constexpr int cell = 36;
// Title height and spacing come from the layout itself, so most expected places follow a change to
// either.
constexpr int title = EmojiGridLayout::titleHeight;
constexpr int spacing = EmojiGridLayout::sectionSpacing;

// The items are numbers starting at from: section A holds 100 to 119 and B holds 500 to 508. An
// emoji number thus shows both its section and its index.
QList<int> range(int from, int count) {
    QList<int> items;
    for (int i = 0; i < count; ++i)
        items.append(from + i);
    return items;
}

// Two sections: 20 emoji (3 rows of 8 at width 310), then 9 (2 rows), then an empty one.
EmojiGridLayout sample(int width = 310) {
    EmojiGridLayout layout(cell);
    layout.setSections({{QStringLiteral("A"), range(100, 20)},
                        {QStringLiteral("B"), range(500, 9)},
                        {QStringLiteral("C"), {}}});
    layout.setWidth(width);
    return layout;
}

} // namespace

class TestEmojiGridLayout : public QObject {
    Q_OBJECT

private slots:
    void columnsFillTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("left");
        // Eight cells of 36 take 288 of the 310 pixels; the 22 left over are split, giving a left
        // edge of 11.
        QTest::newRow("popup") << 310 << 8 << 11;
        // Eight columns need 288 + 8 pixels, which leaves 4 on each side. One pixel less drops to
        // seven columns, with (295 - 252) / 2 = 21 on the left.
        QTest::newRow("exact fit with margins") << 8 * cell + 8 << 8 << 4;
        QTest::newRow("one pixel short") << 8 * cell + 7 << 7 << (8 * cell + 7 - 7 * cell) / 2;
        // A cell is wider than the view here; the left edge stays at 0 and does not turn negative.
        QTest::newRow("narrow keeps one column") << 10 << 1 << 0;
    }

    void columnsFillTheWidth() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, left);
        const EmojiGridLayout layout = sample(width);
        QCOMPARE(layout.columns(), columns);
        QCOMPARE(layout.cellRect({0, 0}).left(), left);
    }

    void sectionsStackWithTitles() {
        const EmojiGridLayout layout = sample();
        QCOMPARE(layout.sectionTop(0), 0);
        // Twenty emoji in rows of eight fill three rows, the last one partly; the nine of the
        // second section take two.
        QCOMPARE(layout.sectionTop(1), title + 3 * cell + spacing);
        QCOMPARE(layout.sectionTop(2), layout.sectionTop(1) + title + 2 * cell + spacing);
        // An empty section keeps a row for its message.
        QCOMPARE(layout.height(), layout.sectionTop(2) + title + cell + spacing);
        QCOMPARE(layout.bodyRect(2).height(), cell);
    }

    void cellsGoRowByRow_data() {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("index");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("first") << 0 << 0 << QPoint(11, title);
        QTest::newRow("end of first row") << 0 << 7 << QPoint(11 + 7 * cell, title);
        QTest::newRow("start of second row") << 0 << 8 << QPoint(11, title + cell);
        // Index 19 is 2 * 8 + 3, so it lies in row 2, column 3.
        QTest::newRow("last of a short row") << 0 << 19 << QPoint(11 + 3 * cell, title + 2 * cell);
        QTest::newRow("second section")
            << 1 << 8 << QPoint(11, title + 3 * cell + spacing + title + cell);
    }

    void cellsGoRowByRow() {
        QFETCH(int, section);
        QFETCH(int, index);
        QFETCH(QPoint, topLeft);
        const EmojiGridLayout layout = sample();
        QCOMPARE(layout.cellRect({section, index}), QRect(topLeft, QSize(cell, cell)));
        // The way back from the place to the item. The extra parentheses keep the macro from
        // splitting the arguments at the comma inside the braces.
        QCOMPARE(layout.itemAt(layout.cellRect({section, index}).center()), (Item{section, index}));
    }

    void hitTests_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("emoji");
        QTest::newRow("on a title") << QPoint(50, 5) << -1 << -1 << -1;
        // A cell includes its top left pixel, while the pixel to its left, x = 10, already belongs
        // to the margin.
        QTest::newRow("first cell corner") << QPoint(11, title) << 0 << 0 << 100;
        QTest::newRow("left margin") << QPoint(10, title + 5) << -1 << -1 << -1;
        QTest::newRow("right margin") << QPoint(11 + 8 * cell, title + 5) << -1 << -1 << -1;
        // Index 19 sits in column 3 of the last row, so its last pixel is one short of where
        // column 4 would start.
        QTest::newRow("last cell's far corner")
            << QPoint(11 + 4 * cell - 1, title + 3 * cell - 1) << 0 << 19 << 119;
        // Within the grid's width, but the short row has no emoji at this place.
        QTest::newRow("past the last emoji of a row")
            << QPoint(11 + 4 * cell, title + 2 * cell + 5) << -1 << -1 << -1;
        QTest::newRow("spacing between sections")
            << QPoint(20, title + 3 * cell + 1) << -1 << -1 << -1;
        QTest::newRow("second section")
            << QPoint(11 + cell + 3, title + 3 * cell + spacing + title + 2) << 1 << 1 << 501;
        QTest::newRow("empty section") << QPoint(40, 400) << -1 << -1 << -1;
        QTest::newRow("above the content") << QPoint(40, -3) << -1 << -1 << -1;
    }

    void hitTests() {
        QFETCH(QPoint, point);
        QFETCH(int, section);
        QFETCH(int, index);
        QFETCH(int, emoji);
        const EmojiGridLayout layout = sample();
        const Item item = layout.itemAt(point);
        QCOMPARE(item, (Item{section, index}));
        // A miss, {-1, -1}, can be handed on to emojiAt(), which answers -1.
        QCOMPARE(layout.emojiAt(item), emoji);
    }

    void sectionAtFollowsHeight_data() {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("section");
        const int second = title + 3 * cell + spacing;
        QTest::newRow("top") << 0 << 0;
        // The spacing after a section still counts as that section.
        QTest::newRow("just before the second") << second - 1 << 0;
        QTest::newRow("second") << second << 1;
        // Positions beyond the end give the last section, so a y past the content still has a
        // valid answer.
        QTest::newRow("past the end") << 100000 << 2;
    }

    void sectionAtFollowsHeight() {
        QFETCH(int, y);
        QFETCH(int, section);
        QCOMPARE(sample().sectionAt(y), section);
    }

    void itemsInCoverTheBandOnly() {
        const EmojiGridLayout layout = sample();
        // The second row of section A and the first of B, partly.
        const QList<Item> items =
            layout.itemsIn(title + cell + 10, title + 3 * cell + spacing + title + 1);
        // Rows 1 and 2 of A hold indexes 8 to 19, which is 12 items; the first row of B adds 8.
        // Rows the band only touches come back whole.
        QCOMPARE(items.size(), 12 + 8);
        QCOMPARE(items.first(), (Item{0, 8}));
        QCOMPARE(items[11], (Item{0, 19}));
        QCOMPARE(items[12], (Item{1, 0}));
        QCOMPARE(items.last(), (Item{1, 7}));
        // The lower end is exclusive: the first row starts exactly at y = title and is not
        // included.
        QVERIFY(layout.itemsIn(0, title).isEmpty());
        // 20 + 9 items; the empty section adds none.
        QCOMPARE(layout.itemsIn(0, layout.height()).size(), 29);
    }
};

QTEST_GUILESS_MAIN(TestEmojiGridLayout)
#include "tst_emoji_grid_layout.moc"
