// A month grid as assistive tools read it: a table of named days, labels and bands.
#include <tests/support/test_support.h>
#include <tests/support/year_view_test_data.h>

#include <app/year_view/month_grid.h>
#include <app/year_view/month_grid_accessible.h>

#include <QAccessibleTableInterface>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

using namespace YearViewTestData;

namespace {

// A month grid of March 2025 in a window, over a team offsite on the 15th and a conference
// from the 14th to the 17th, in that store order.
struct Grid {
    // Declared before the window because members are destroyed in reverse: the window takes the
    // grid with it while the inputs the grid reads still exist. Tests may also change them after
    // construction, as selectedDaysAreSelectedCells does.
    MonthGridInputs inputs;
    QWidget window;
    // Owned by the window, its Qt parent, so nothing here deletes it.
    DesktopMonthGrid* grid = nullptr;

    explicit Grid(bool mondayFirst = false, bool weekNumbers = false) {
        const MonthData month{2025, 3};
        inputs.weekStartsOnMonday = mondayFirst;
        inputs.proportions.weekNumbers = weekNumbers;
        // The offsite is listed first although the conference starts a day earlier; the expected
        // name of the 15th depends on this order.
        inputs.eventsByDate =
            EventsByDate({makeEvent("Team offsite", QDate(2025, 3, 15)),
                          makeEvent("Conference", QDate(2025, 3, 14), QDate(2025, 3, 17))},
                         {"work"}, month.firstDay(), month.lastDay());
        inputs.colors = EventColors({makeCalendar("work", "#6f97b8")});
        grid = new DesktopMonthGrid(month, inputs, &window);
        const int width = 7 * 60;
        // The height comes from the same month, week start, width and proportions as the grid's
        // own layout, since these decide the row count and the cell size. It is rounded up so that
        // a fraction of a pixel cannot cut off the last row.
        grid->setGeometry(10, 10, width,
                          int(std::ceil(MonthGridLayout::heightFor(month, mondayFirst, width,
                                                                   inputs.proportions))));
        window.resize(width + 20, grid->height() + 20);
        window.show();
    }
    QAccessibleInterface* accessible() const { return QAccessible::queryAccessibleInterface(grid); }
    QAccessibleTableInterface* table() const { return accessible()->tableInterface(); }
    // Days are the first children, in date order, so the 15th is child 14.
    QAccessibleInterface* day(int day) const { return accessible()->child(day - 1); }
    // Matches the whole name and returns the first hit, or null if no child has it, so callers
    // check before use. Labels and bands are looked up this way instead of by an assumed index.
    QAccessibleInterface* itemNamed(const QString& name) const {
        for (int i = 0; i < accessible()->childCount(); ++i)
            if (accessible()->child(i)->text(QAccessible::Name) == name)
                return accessible()->child(i);
        return nullptr;
    }
};

} // namespace

class TestMonthGridAccessible : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { YearViewAccessibility::install(); }
    // Runs before every data row as well as every test, so the 15th is today in each Grid.
    void init() { TestSupport::fixClock(2025, 3, 15); }

    // A name is built from date, week, today, event count and titles, in that order. A part that
    // does not apply is left out, so 3 March has no "0 events".
    void daysAreNamedWithDateTodayAndEvents_data() {
        QTest::addColumn<bool>("weekNumbers");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("name");
        QTest::newRow("today, two events in store order")
            << false << 15 << "Saturday, 15 March 2025, today, 2 events: Team offsite, Conference";
        QTest::newRow("a day a multi-day event passes through")
            << false << 16 << "Sunday, 16 March 2025, 1 event: Conference";
        QTest::newRow("a day without events") << false << 3 << "Monday, 3 March 2025";
        QTest::newRow("the last day") << false << 31 << "Monday, 31 March 2025";
        // The 15th's row runs from Sunday the 9th; its Monday, the 10th, lies in ISO week 11.
        QTest::newRow("week numbers: today")
            << true << 15
            << "Saturday, 15 March 2025, week 11, today, 2 events: Team offsite, Conference";
        // Weeks start on Sunday here: the 16th's row is counted from Monday the 17th.
        QTest::newRow("week numbers: a Sunday takes its row's week")
            << true << 16 << "Sunday, 16 March 2025, week 12, 1 event: Conference";
        QTest::newRow("week numbers: the last day")
            << true << 31 << "Monday, 31 March 2025, week 14";
    }
    void daysAreNamedWithDateTodayAndEvents() {
        QFETCH(bool, weekNumbers);
        QFETCH(int, day);
        QFETCH(QString, name);
        Grid grid(false, weekNumbers);
        QCOMPARE(grid.accessible()->role(), QAccessible::Table);
        QCOMPARE(grid.accessible()->text(QAccessible::Name), QStringLiteral("March 2025"));
        QAccessibleInterface* cell = grid.day(day);
        QVERIFY(cell);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(cell->text(QAccessible::Name), name);
        // The same object every time, at the place the day is painted.
        QCOMPARE(grid.day(day), cell);
        // cellRect is in fractional widget coordinates. It is widened to whole pixels and then
        // moved by the grid's global origin, because accessible rectangles are in screen
        // coordinates.
        QCOMPARE(cell->rect(), grid.grid->gridLayout().cellRect(day).toAlignedRect().translated(
                                   grid.grid->mapToGlobal(QPoint(0, 0))));
        QCOMPARE(grid.accessible()->indexOfChild(cell), day - 1);
    }

    void cellsSitInTheRowsAndColumnsOfTheGrid_data() {
        QTest::addColumn<bool>("mondayFirst");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("day"); // 0: a blank cell
        QTest::newRow("Sunday first: the 1st is a Saturday") << false << 0 << 6 << 1;
        QTest::newRow("Sunday first: blank before the 1st") << false << 0 << 5 << 0;
        QTest::newRow("Sunday first: second row starts on the 2nd") << false << 1 << 0 << 2;
        QTest::newRow("Monday first: the 1st moves left") << true << 0 << 5 << 1;
        QTest::newRow("Monday first: second row starts on the 3rd") << true << 1 << 0 << 3;
        // Five blank cells and 30 earlier days fill 35 cells, exactly five rows, so the 31st lands
        // in row 5, column 0.
        QTest::newRow("Monday first: the 31st opens the last row") << true << 5 << 0 << 31;
        QTest::newRow("past the last row") << true << 6 << 0 << 0;
    }
    void cellsSitInTheRowsAndColumnsOfTheGrid() {
        QFETCH(bool, mondayFirst);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, day);
        Grid grid(mondayFirst);
        QCOMPARE(grid.table()->columnCount(), 7);
        QCOMPARE(grid.table()->columnDescription(0),
                 mondayFirst ? QStringLiteral("Monday") : QStringLiteral("Sunday"));
        QAccessibleInterface* cell = grid.table()->cellAt(row, column);
        // Blank cells and rows past the end both give null; returning here keeps the checks below
        // from dereferencing it.
        if (day == 0) {
            QVERIFY(!cell);
            return;
        }
        QCOMPARE(cell, grid.day(day));
        QCOMPARE(cell->tableCellInterface()->rowIndex(), row);
        QCOMPARE(cell->tableCellInterface()->columnIndex(), column);
        QCOMPARE(cell->tableCellInterface()->table(), grid.accessible());
    }

    void labelsAndBandsAreNamedAndLabelsOpenTheirEvent() {
        Grid grid;
        QAccessibleInterface* label = grid.itemNamed(QStringLiteral("🎉 Team offsite"));
        QVERIFY(label);
        QCOMPARE(label->role(), QAccessible::Button);
        QCOMPARE(label->text(QAccessible::Description), QStringLiteral("🎉 Team offsite\nMar 15"));
        QAccessibleInterface* band = grid.itemNamed(
            QStringLiteral("Conference, Friday, 14 March 2025 to Monday, 17 March 2025"));
        QVERIFY(band);
        QCOMPARE(band->role(), QAccessible::StaticText);
        // With Sunday first the 14th and 15th close one row and the 16th and 17th open the next.
        // The check covers the first part and uses contains, as the band's rectangle may reach
        // further.
        const QRect from14To17 = grid.grid->gridLayout()
                                     .cellRect(14)
                                     .united(grid.grid->gridLayout().cellRect(15))
                                     .toAlignedRect();
        QVERIFY(band->rect().contains(from14To17.translated(grid.grid->mapToGlobal(QPoint()))));

        // The spy is connected before the press and read right after it, with no event loop in
        // between, so doAction has to emit the signal before it returns.
        QSignalSpy events(grid.grid, &DesktopMonthGrid::eventTapped);
        label->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).at(0).value<EventModel>().title, QStringLiteral("Team offsite"));
        QSignalSpy days(grid.grid, &DesktopMonthGrid::dayTapped);
        // The 3rd has no events, yet its cell can still be pressed and reports its own date.
        grid.day(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(days.size(), 1);
        QCOMPARE(days.at(0).at(0).toDate(), QDate(2025, 3, 3));
    }

    void selectedDaysAreSelectedCells() {
        Grid grid;
        // Set after the grid was built and shown, without telling it: the cells' state has to
        // follow the inputs as they are when it is queried.
        grid.inputs.shownDates = {QDate(2025, 3, 10), QDate(2025, 3, 11)};
        QVERIFY(grid.day(10)->state().selected);
        QVERIFY(grid.day(11)->state().selectable);
        QVERIFY(!grid.day(12)->state().selected);
        QCOMPARE(grid.table()->selectedCellCount(), 2);
        QCOMPARE(grid.table()->selectedCells(), (QList{grid.day(10), grid.day(11)}));
    }
};

QTEST_MAIN(TestMonthGridAccessible)
#include "tst_month_grid_accessible.moc"
