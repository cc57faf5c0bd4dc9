// Date <-> cell maths of a month grid and the year column's rows, without a window.
#include <app/year_view/month_data.h>
#include <app/year_view/month_grid_layout.h>
#include <app/year_view/year_column_layout.h>

#include <QtTest>

using MonthList = QList<MonthData>;
// Lets QTest columns and QFETCH carry a MonthData, and with it the MonthList of rows_data. It must
// stand before the first addColumn<MonthData>.
Q_DECLARE_METATYPE(MonthData)

class TestMonthGridLayout : public QObject {
    Q_OBJECT
private slots:
    void leadingCellsAndRows_data();
    void leadingCellsAndRows();
    void weekendColumnsAreSaturdayAndSunday_data();
    void weekendColumnsAreSaturdayAndSunday();
    void weekdayLetters();
    void labelSizesAreClamped_data();
    void labelSizesAreClamped();
    void cellsAndHitTestsAgree_data();
    void cellsAndHitTestsAgree();
    void gapsAndBlankCellsHitNothing();
    void weekNumbers_data();
    void weekNumbers();
    void weekNumberColumnNarrowsTheDays();
    void labelAnchorIsLiftedAboveTheCell();
    void monthListAroundToday();
    void monthsWrapAcrossYears();
    void rows_data();
    void rows();
    void monthRowsAway_data();
    void monthRowsAway();
    void yearHeadingsBeforeEveryJanuary();
    void monthsShareTheWidthEqually();
    void columnsFollowTheViewWidth();
};

// Leading cells are the blanks before the 1st; rows are leading plus days, divided by seven and
// rounded up. June 2025 takes 0 + 30 cells, five rows, from Sunday but 6 + 30 cells, six rows,
// from Monday.
void TestMonthGridLayout::leadingCellsAndRows_data() {
    QTest::addColumn<MonthData>("month");
    QTest::addColumn<bool>("mondayFirst");
    QTest::addColumn<int>("leading");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("rows");
    // 1 June 2025 is a Sunday; 1 February 2026 too.
    QTest::newRow("Sunday first, month starts Sunday")
        << MonthData{2025, 6} << false << 0 << 30 << 5;
    QTest::newRow("Monday first, month starts Sunday")
        << MonthData{2025, 6} << true << 6 << 30 << 6;
    QTest::newRow("leap February") << MonthData{2024, 2} << false << 4 << 29 << 5;
    QTest::newRow("February in exactly four rows") << MonthData{2026, 2} << false << 0 << 28 << 4;
    QTest::newRow("Monday first, month starts Saturday")
        << MonthData{2025, 3} << true << 5 << 31 << 6;
    QTest::newRow("Sunday first, month starts Saturday")
        << MonthData{2025, 3} << false << 6 << 31 << 6;
    QTest::newRow("Monday first, month starts Monday")
        << MonthData{2025, 9} << true << 0 << 30 << 5;
}

// Besides the table's numbers, this ties them together: the 1st sits right after the blanks in row
// 0 and the last day in the last row, so no empty row follows it.
void TestMonthGridLayout::leadingCellsAndRows() {
    QFETCH(MonthData, month);
    QFETCH(bool, mondayFirst);
    const MonthGridLayout layout(month, mondayFirst, 350);
    QTEST(layout.leading(), "leading");
    QTEST(layout.daysInMonth(), "days");
    QTEST(layout.rowCount(), "rows");
    QCOMPARE(layout.column(1), layout.leading());
    QCOMPARE(layout.row(1), 0);
    QCOMPARE(layout.row(layout.daysInMonth()), layout.rowCount() - 1);
}

void TestMonthGridLayout::weekendColumnsAreSaturdayAndSunday_data() {
    QTest::addColumn<bool>("mondayFirst");
    QTest::addColumn<QList<int>>("weekendColumns");
    QTest::newRow("Monday first: the last two") << true << QList<int>{5, 6};
    QTest::newRow("Sunday first: first and last") << false << QList<int>{0, 6};
}

// Checks the columns twice: against the listed ones, then through the date of every day of 2025.
// Qt counts Monday as 1, so 6 and 7 are the weekend whichever day opens the row.
void TestMonthGridLayout::weekendColumnsAreSaturdayAndSunday() {
    QFETCH(bool, mondayFirst);
    QFETCH(QList<int>, weekendColumns);
    const MonthGridLayout march({2025, 3}, mondayFirst, 350);
    for (int column = 0; column < 7; ++column)
        QCOMPARE(march.isWeekendColumn(column), weekendColumns.contains(column));
    for (int month = 1; month <= 12; ++month) {
        const MonthGridLayout layout({2025, month}, mondayFirst, 350);
        for (int day = 1; day <= layout.daysInMonth(); ++day)
            QCOMPARE(layout.isWeekendColumn(layout.column(day)), layout.date(day).dayOfWeek() >= 6);
    }
}

// The labels follow column order, so the setting moves Sunday from the end to the front. T and S
// each occur twice, so a letter cannot identify its column.
void TestMonthGridLayout::weekdayLetters() {
    QCOMPARE(MonthGridLayout::weekdayLabels(true),
             QStringList({"M", "T", "W", "T", "F", "S", "S"}));
    QCOMPARE(MonthGridLayout::weekdayLabels(false),
             QStringList({"S", "M", "T", "W", "T", "F", "S"}));
}

void TestMonthGridLayout::labelSizesAreClamped_data() {
    QTest::addColumn<qreal>("cell");
    QTest::addColumn<qreal>("height");
    QTest::addColumn<qreal>("text");
    QTest::newRow("small cell") << 30.0 << 14.0 << 9.0;
    QTest::newRow("height stops shrinking at 40") << 40.0 << 14.0 << 9.0;
    QTest::newRow("text stops shrinking near 41") << 41.0 << 14.35 << 9.02;
    QTest::newRow("text stops growing near 55") << 55.0 << 19.25 << 12.0;
    QTest::newRow("height stops growing near 57") << 57.2 << 20.0 << 12.0;
    QTest::newRow("large cell") << 80.0 << 20.0 << 12.0;
}

// Without week numbers a cell is a seventh of the width, so seven times the wanted size is passed
// in. The tolerance absorbs floating-point rounding.
void TestMonthGridLayout::labelSizesAreClamped() {
    QFETCH(qreal, cell);
    QFETCH(qreal, height);
    QFETCH(qreal, text);
    const MonthGridLayout layout({2025, 3}, false, cell * 7);
    QVERIFY(qAbs(layout.cellSize() - cell) < 1e-9);
    QVERIFY2(qAbs(layout.labelHeight() - height) < 1e-9,
             qPrintable(QString::number(layout.labelHeight())));
    QVERIFY2(qAbs(layout.labelTextSize() - text) < 1e-9,
             qPrintable(QString::number(layout.labelTextSize())));
    // The lift follows the clamped label height, the row gap the cell itself: a cell of 80 has a
    // lift of 16 and a gap of 20, a cell of 30 has 11.2 and 7.5.
    QVERIFY(qAbs(layout.labelLift() - 0.8 * height) < 1e-9);
    QVERIFY(qAbs(layout.rowGap() - 0.25 * cell) < 1e-9);
}

void TestMonthGridLayout::cellsAndHitTestsAgree_data() {
    QTest::addColumn<bool>("mondayFirst");
    QTest::addColumn<bool>("weekNumbers");
    QTest::newRow("Monday first") << true << false;
    QTest::newRow("Sunday first") << false << false;
    QTest::newRow("Monday first, week numbers") << true << true;
    QTest::newRow("Sunday first, week numbers") << false << true;
}

// A round trip from day to rectangle and back. The months of 2025 start on all seven weekdays, so
// every number of leading blanks occurs.
void TestMonthGridLayout::cellsAndHitTestsAgree() {
    QFETCH(bool, mondayFirst);
    QFETCH(bool, weekNumbers);
    MonthGridProportions proportions;
    proportions.weekNumbers = weekNumbers;
    for (int month = 1; month <= 12; ++month) {
        const MonthGridLayout layout({2025, month}, mondayFirst, 371, proportions);
        for (int day = 1; day <= layout.daysInMonth(); ++day) {
            const QRectF cell = layout.cellRect(day);
            QCOMPARE(cell.width(), layout.cellSize());
            QCOMPARE(cell.left(), layout.gridLeft() + layout.column(day) * layout.cellSize());
            QCOMPARE(layout.dayAt(cell.center()), day);
            QCOMPARE(layout.dayAt(cell.topLeft()), day);
            // The corner is taken 0.01 inside, because a cell's right edge is already the left
            // edge of the next one.
            QCOMPARE(layout.dayAt(cell.bottomRight() - QPointF(0.01, 0.01)), day);
        }
        QVERIFY(layout.cellRect(layout.daysInMonth()).bottom() <= layout.height() + 1e-9);
    }
}

void TestMonthGridLayout::gapsAndBlankCellsHitNothing() {
    const MonthGridLayout march({2025, 3}, true, 350); // five blank cells before the 1st
    const QRectF first = march.cellRect(1);
    QCOMPARE(march.dayAt(first.center() - QPointF(march.cellSize(), 0)), 0);
    const QRectF eighth = march.cellRect(8); // the row below
    // The 8th lies right under the 1st; one pixel above it is in the gap of 12.5 pixels between
    // the rows.
    QCOMPARE(march.dayAt(QPointF(eighth.center().x(), eighth.top() - 1)), 0);
    QCOMPARE(march.dayAt(march.titleRect().center()), 0);
    QCOMPARE(march.dayAt(QPointF(-1, first.center().y())), 0);
    // A point beside the grid must not wrap into the next row: counted on from the 1st in column
    // 5, a column 7 would be the 3rd.
    QCOMPARE(march.dayAt(QPointF(march.gridRight() + 1, first.center().y())), 0);
    // After the last day the row simply ends.
    const QRectF last = march.cellRect(31);
    QCOMPARE(march.dayAt(last.center() + QPointF(march.cellSize(), 0)), 0);
}

// A row's number is the ISO week of its Monday, even where Monday is not the first column or
// belongs to the month before.
void TestMonthGridLayout::weekNumbers_data() {
    QTest::addColumn<MonthData>("month");
    QTest::addColumn<bool>("mondayFirst");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("week");
    QTest::newRow("1 December 2025, a Monday") << MonthData{2025, 12} << true << 0 << 49;
    QTest::newRow("29 December 2025 is in the next year's first week")
        << MonthData{2025, 12} << true << 4 << 1;
    // The row starts on Sunday 28 December, of ISO week 52: its Monday counts.
    QTest::newRow("Sunday first: the row's Monday") << MonthData{2025, 12} << false << 4 << 1;
    QTest::newRow("Sunday first, the 1st a Monday") << MonthData{2025, 12} << false << 0 << 49;
    // 1 January 2027 is a Friday; its row's Monday is 28 December 2026, in week 53.
    QTest::newRow("January 2027 starts in week 53 of 2026")
        << MonthData{2027, 1} << true << 0 << 53;
    QTest::newRow("Sunday first: January 2021 in week 53 of 2020")
        << MonthData{2021, 1} << false << 0 << 53;
}

void TestMonthGridLayout::weekNumbers() {
    QFETCH(MonthData, month);
    QFETCH(bool, mondayFirst);
    QFETCH(int, row);
    QFETCH(int, week);
    MonthGridProportions proportions;
    proportions.weekNumbers = true;
    const MonthGridLayout layout(month, mondayFirst, 371, proportions);
    QCOMPARE(layout.weekNumber(row), week);
}

// Both layouts get the same width, so the column's space comes out of the days: plain cells are
// 371 / 7 = 53 wide and the numbered ones less, while the right edge stays where it is.
void TestMonthGridLayout::weekNumberColumnNarrowsTheDays() {
    MonthGridProportions proportions;
    proportions.weekNumbers = true;
    const MonthGridLayout plain({2025, 3}, true, 371);
    const MonthGridLayout numbered({2025, 3}, true, 371, proportions);
    QVERIFY(!plain.showsWeekNumbers());
    QCOMPARE(plain.gridLeft(), 0.0);
    QVERIFY(plain.weekNumberRect(0).isEmpty());

    QVERIFY(numbered.showsWeekNumbers());
    QVERIFY(numbered.gridLeft() > 0);
    QVERIFY(numbered.gridLeft() < numbered.cellSize()); // a narrow column
    QCOMPARE(numbered.gridRight(), 371.0);
    QVERIFY(numbered.cellSize() < plain.cellSize());
    QVERIFY(numbered.height() < plain.height()); // narrower days are lower too
    QCOMPARE(numbered.weekdayRect(0).left(), numbered.gridLeft());
    for (int day : {1, 3, 10, 31}) {
        const QRectF slot = numbered.weekNumberRect(numbered.row(day));
        const QRectF cell = numbered.cellRect(day);
        QCOMPARE(slot.top(), cell.top());
        QCOMPARE(slot.height(), cell.height());
        QCOMPARE(slot.right(), numbered.gridLeft());
        QCOMPARE(numbered.dayAt(slot.center()), 0); // the column is no day
    }
}

// Labels start higher than the cell they belong to. Cells of 60 give a label height of 20 (0.35 *
// 60 = 21, capped) and so a lift of 16; y grows downwards, hence cell top minus anchor.
void TestMonthGridLayout::labelAnchorIsLiftedAboveTheCell() {
    const MonthGridLayout layout({2025, 3}, true, 420);
    for (int day : {1, 9, 31}) {
        const QPointF anchor = layout.labelAnchor(day);
        QCOMPARE(anchor.x(), layout.cellRect(day).left());
        QVERIFY(qAbs(layout.cellRect(day).top() - anchor.y() - layout.labelLift()) < 1e-9);
    }
    // The first row leaves exactly the lift free above its cells.
    QCOMPARE(layout.labelAnchor(1).y(), layout.gridTop());
}

// The range is whole calendar years, the one before the given date's and that year itself, not
// twelve months on either side of the date.
void TestMonthGridLayout::monthListAroundToday() {
    const MonthList months = MonthData::twoYearsAround(QDate(2025, 3, 15));
    QCOMPARE(months.size(), 24);
    QCOMPARE(months.first(), (MonthData{2024, 1}));
    QCOMPARE(months.last(), (MonthData{2025, 12}));
    for (int i = 1; i < months.size(); ++i)
        QCOMPARE(months[i], months[i - 1].next());
}

// Both lists leave out the month they are called on and run forward in time, so a list from
// January is asked of December. The extra parentheses keep the commas inside the braces from
// splitting the macro's arguments.
void TestMonthGridLayout::monthsWrapAcrossYears() {
    QCOMPARE((MonthData{2025, 11}.following(3)), (MonthList{{2025, 12}, {2026, 1}, {2026, 2}}));
    QCOMPARE((MonthData{2024, 2}.preceding(3)), (MonthList{{2023, 11}, {2023, 12}, {2024, 1}}));
    QVERIFY(!(MonthData{2024, 2} == MonthData{2025, 2}));
    QCOMPARE(qHash(MonthData{2024, 2}), qHash(2024) ^ qHash(2));
    QCOMPARE((MonthData{2024, 2}.lastDay()), QDate(2024, 2, 29));
}

// Months fill a row from the left, and January opens a new row even if the last one has room. From
// October in two columns that gives October and November, December alone, then January and
// February.
void TestMonthGridLayout::rows_data() {
    QTest::addColumn<MonthList>("months");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<int>>("rowOfEach");
    QTest::addColumn<QList<int>>("slotOfEach");
    QTest::newRow("three columns, a year in four rows")
        << MonthData{2024, 12}.following(12) << 3 << QList<int>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}
        << QList<int>{0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    QTest::newRow("three columns after three earlier months")
        << MonthData{2024, 9}.following(6) << 3 << QList<int>{0, 0, 0, 1, 1, 1}
        << QList<int>{0, 1, 2, 0, 1, 2};
    QTest::newRow("two columns from October: December alone")
        << MonthData{2024, 9}.following(5) << 2 << QList<int>{0, 0, 1, 2, 2}
        << QList<int>{0, 1, 0, 0, 1};
    QTest::newRow("two columns, January after a full row")
        << MonthData{2024, 10}.following(4) << 2 << QList<int>{0, 0, 1, 1}
        << QList<int>{0, 1, 0, 1};
}

void TestMonthGridLayout::rows() {
    QFETCH(MonthList, months);
    QFETCH(int, columns);
    QFETCH(QList<int>, rowOfEach);
    QFETCH(QList<int>, slotOfEach);
    const YearColumnLayout layout = YearColumnLayout::build(months, 2000, columns, 1000, false);
    QCOMPARE(layout.months.size(), months.size());
    // The gaps of 24 come off first, then the width is rounded down to whole pixels: three columns
    // get (1000 - 48) / 3 = 317 each, at 0, 341 and 682; two get 488, at 0 and 512.
    const qreal width = std::floor((1000 - 24.0 * (columns - 1)) / columns);
    for (int i = 0; i < months.size(); ++i) {
        QCOMPARE(layout.months[i].month, months[i]);
        QCOMPARE(layout.months[i].row, rowOfEach[i]);
        QCOMPARE(layout.months[i].rect.width(), width);
        QCOMPARE(layout.months[i].rect.left(), slotOfEach[i] * (width + 24));
    }
}

void TestMonthGridLayout::monthRowsAway_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<MonthData>("from");
    QTest::addColumn<int>("rows");
    QTest::addColumn<MonthData>("to"); // year 0: none
    // October 2023 to March 2025; two columns give December 2023 a row of its own.
    QTest::newRow("down, same place") << 3 << MonthData{2024, 2} << 1 << MonthData{2024, 5};
    QTest::newRow("up across a year") << 3 << MonthData{2024, 2} << -1 << MonthData{2023, 11};
    QTest::newRow("two rows") << 3 << MonthData{2024, 9} << 2 << MonthData{2025, 3};
    QTest::newRow("into a shorter row: its last month")
        << 2 << MonthData{2024, 2} << -1 << MonthData{2023, 12};
    // A place lost in a short row is not remembered: December is first in its row, so the way up
    // leads to October, not November.
    QTest::newRow("out of a shorter row") << 2 << MonthData{2023, 12} << -1 << MonthData{2023, 10};
    QTest::newRow("past the list's end") << 3 << MonthData{2025, 1} << 1 << MonthData{0, 1};
    // Even a move of 0 rows has no answer for a month outside the list.
    QTest::newRow("not in the list") << 3 << MonthData{2026, 1} << 0 << MonthData{0, 1};
}

void TestMonthGridLayout::monthRowsAway() {
    QFETCH(int, columns);
    QFETCH(MonthData, from);
    QFETCH(int, rows);
    QFETCH(MonthData, to);
    const MonthList months = MonthData{2023, 9}.following(18);
    const YearColumnLayout layout = YearColumnLayout::build(months, 2000, columns, 1000, true);
    const std::optional<YearColumnLayout::Month> found = layout.monthRowsAway(from, rows);
    QCOMPARE(found.has_value(), to.year != 0);
    if (!found)
        return;
    QCOMPARE(found->month, to);
    // The row is where a view scrolled to its top would have it first.
    QCOMPARE(layout.rowAt(layout.rowTop(found->row)), found->row);
    QCOMPARE(layout.rowTop(found->row), found->rect.top());
}

void TestMonthGridLayout::yearHeadingsBeforeEveryJanuary() {
    const MonthList months = MonthData{2023, 9}.following(18); // Oct 2023 .. Mar 2025
    const YearColumnLayout layout = YearColumnLayout::build(months, 2000, 3, 1000, true);
    QCOMPARE(layout.headings.size(), 3);
    QCOMPARE(layout.headings[0].year, 2023); // the top heading shows the first month's year
    QVERIFY(layout.headings[0].isTop);
    QCOMPARE(layout.headings[1].year, 2024);
    QCOMPARE(layout.headings[2].year, 2025);
    for (int h = 1; h < 3; ++h) {
        const QRectF january = layout.rectOf({layout.headings[h].year, 1});
        const QRectF december = layout.rectOf({layout.headings[h].year - 1, 12});
        // 24 pixels of space above and below the heading, 40 after the row before it.
        QVERIFY(qAbs(january.top() - layout.headings[h].rect.bottom() - 24) < 1e-9);
        // At least, not exactly: a row is as tall as its tallest month. With Monday first, October
        // 2023 needs six rows and December five, so December ends above the bottom of its row.
        QVERIFY(layout.headings[h].rect.top() - 24 - 40 >= december.bottom() - 1e-9);
        QVERIFY(!layout.headings[h].isTop);
    }
    // An empty list still has one heading, which takes its year from the second argument.
    QCOMPARE(YearColumnLayout::build({}, 2031, 3, 1000, false).headings.first().year, 2031);
}

// With Sunday first, March 2025 needs six rows and May five, so their equal tops show that a row
// is aligned by its upper edge.
void TestMonthGridLayout::monthsShareTheWidthEqually() {
    // A row's months are as tall as their own grids and start together.
    const YearColumnLayout layout =
        YearColumnLayout::build(MonthData{2025, 2}.following(3), 2000, 3, 1000, false);
    QCOMPARE(layout.months[0].rect.top(), layout.months[2].rect.top());
    QCOMPARE(layout.months[0].rect.height(), std::ceil(MonthGridLayout::heightFor(
                                                 {2025, 3}, false, layout.months[0].rect.width())));
    QVERIFY(layout.months[2].rect.right() <= 1000);
}

// The third column appears at exactly 750. The column is capped at 1200 in a wide view, while a
// view of 800 gives 768, 32 pixels less than the view.
void TestMonthGridLayout::columnsFollowTheViewWidth() {
    QCOMPARE(YearColumnLayout::columnsFor(749), 2);
    QCOMPARE(YearColumnLayout::columnsFor(750), 3);
    QCOMPARE(YearColumnLayout::columnWidth(2000), 1200.0);
    QCOMPARE(YearColumnLayout::columnWidth(800), 768.0);
}

// Only a QCoreApplication is created, so the layout classes tested here must get by without
// windows, fonts or screens.
QTEST_GUILESS_MAIN(TestMonthGridLayout)
#include "tst_month_grid_layout.moc"
