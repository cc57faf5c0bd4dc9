// The scrolling year: month list, rows, loading at both ends, the Today button, range
// selection, keys and rebuilds, through the real view over the real stores.
#include <tests/support/named_child.h>
#include <tests/support/stores_fixture.h>
#include <tests/support/year_view_test_data.h>

#include <app/ui/snackbar_helper.h>
#include <app/year_view/go_to_date_field.h>
#include <app/year_view/month_grid.h>
#include <app/year_view/selection_hint_bar.h>
#include <app/year_view/today_button.h>
#include <app/year_view/year_calendar.h>
#include <app/year_view/year_months_column.h>
#include <app/year_view/year_view_style.h>

#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace YearViewTestData;
using TestSupport::waitUntil;

// Lets MonthData be a column type in the data tables below, as in rows_data() and pageKeys_data(),
// where QFETCH reads it back by type.
Q_DECLARE_METATYPE(MonthData)

namespace {

// The year view in a window over a signed-in user with two calendars, "work" and "home",
// both shown. Events name their calendar "work", "home" or "hidden" (not shown).
struct YearView : StoresFixture {
    // Ids that addCalendar() gave, filled in by the constructor. A test that adds an event later
    // has to set one of these as its calendarId, since the short names are translated only for the
    // events handed to the constructor.
    QString work, home, hidden;
    // Owns the view as its parent. Members are destroyed before the base class, so window and view
    // are gone before the stores in StoresFixture that the view was built on.
    QWidget window;
    DesktopYearCalendar* view = nullptr;

    // Brings the view up in a fixed order: calendars and events first, then the selection and the
    // week start, then the view, and last the waits for its first jump and its data. A test
    // therefore starts from a view at rest. The clock must be fixed before this runs, because the
    // view places itself at the current month.
    explicit YearView(QList<EventModel> events = {}, QSize size = {1200, 800},
                      bool mondayFirst = true) {
        // The stored week start is being read since the stores were made.
        QSignalSpy loaded(&settings(), &SettingsProvider::changed);
        work = addCalendar("Work", "#4CAF50", 0);
        home = addCalendar("Home", "#806d8c", 1);
        hidden = addCalendar("Hidden", "#d4a373", 2);
        // Names other than "home" and "hidden" end up as "work". The list is taken by value, so
        // the ids written here do not reach the caller's events.
        for (EventModel& event : events) {
            event.calendarId = event.calendarId == "home"     ? home
                               : event.calendarId == "hidden" ? hidden
                                                              : work;
            addEvent(event);
        }
        // The 3 stands for the calendars added above and has to change along with them.
        QVERIFY(listenAndWait(3, int(events.size())));
        // The parameter named events hides the fixture's events(), hence this->. Leaving the third
        // calendar out of the selection is what makes it "hidden".
        this->events().setSelectedCalendars({work, home});
        SettingsProvider& weekStart = settings();
        // The signal may have come during the waits above. The spy has recorded it then, and
        // wait() must be skipped because it would sit there for a further one.
        QVERIFY(!loaded.isEmpty() || loaded.wait());
        // Written after the stored value has been read, so that the two do not cross. With false
        // nothing is set, and the tests that pass it expect weeks starting on Sunday.
        if (mondayFirst)
            TestSupport::await(weekStart.setWeekStartsOnMonday(true));

        view = new DesktopYearCalendar(this->events(), calendars(), weekStart, 2025, &window);
        auto* layout = new QVBoxLayout(&window);
        // Without margins the view fills the window, so the sizes the tests pass are the view's
        // own. The limit between 749 and 750 in rows_data() depends on this.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Parks the pointer in the corner, so that the place where an earlier test left it does
        // not decide which day is hovered.
        QTest::mouseMove(&window, QPoint(1, 1));
        // The first jump to the current month comes a few frames after the start.
        QVERIFY(waitUntil([&] { return bar()->value() > 0; }));
        // The lists of the days the view asked for have arrived.
        QVERIFY(TestSupport::settle(backend.storage()));
    }

    // Its value is compared directly with grid(...)->y(): both count pixels from the top of the
    // scrolled column, so they are equal when that month's row stands at the top of the view.
    QScrollBar* bar() const { return view->scrollArea()->verticalScrollBar(); }
    YearMonthsColumn* column() const {
        return TestSupport::namedChild<YearMonthsColumn>(view, "YearMonthsColumn");
    }
    SelectionHintBar* hintBar() const {
        return TestSupport::namedChild<SelectionHintBar>(view, "SelectionHintBar");
    }
    TodayButton* todayButton() const {
        return TestSupport::namedChild<TodayButton>(view, "TodayButton");
    }
    // Null for a month outside the loaded list, which arrowKeys() makes use of. The other callers
    // name months that are loaded at that moment.
    DesktopMonthGrid* grid(int year, int month) const { return view->gridFor({year, month}); }

    // Scrolls the day into view and gives its grid and a point of its cell clear of labels.
    std::pair<DesktopMonthGrid*, QPoint> day(const QDate& date) const {
        // The month has to be loaded already, as scrolling to a day does not ask for it.
        DesktopMonthGrid* grid = view->gridFor(MonthData::of(date));
        const QRectF cell = grid->gridLayout().cellRect(date.day());
        const QPoint inColumn = grid->mapTo(column(), cell.center().toPoint());
        // Keeps 120 pixels free above and below the cell's centre where the column allows it. This
        // can move the scroll bar, so a test that watches the offset or the painting calls day()
        // before it starts to measure.
        view->scrollArea()->ensureVisible(inColumn.x(), inColumn.y(), 10, 120);
        // In the grid's own coordinates, so it still holds after the scrolling. For a cell 100
        // wide and 80 high at (0, 0) the point is (30, 77): 30% across and 3 above the lower edge.
        return {grid, QPointF(cell.left() + 0.3 * cell.width(), cell.bottom() - 3).toPoint()};
    }
    void click(const QDate& date, Qt::MouseButton button = Qt::LeftButton) const {
        const auto [grid, point] = day(date);
        QTest::mouseClick(grid, button, {}, point);
    }
    void hover(const QDate& date) const {
        const auto [grid, point] = day(date);
        QTest::mouseMove(grid, point);
    }
    // The gap below the day's row, between the cells.
    void hoverGapBelow(const QDate& date) const {
        const auto [grid, point] = day(date);
        const QRectF cell = grid->gridLayout().cellRect(date.day());
        // A tenth of a cell's height below the lower edge: with a cell 80 high, 8 pixels down. The
        // gap between the rows has to be higher than that, or the pointer lands in the next week.
        QTest::mouseMove(grid,
                         QPointF(cell.center().x(), cell.bottom() + 0.1 * cell.height()).toPoint());
    }
    // Takes the first label found with this title. A title that is used once in a test leaves no
    // doubt about which one is clicked.
    void clickLabel(const QString& title) const {
        for (DesktopMonthGrid* grid : column()->findChildren<DesktopMonthGrid*>())
            for (const auto& label : grid->labels())
                if (label.event->model->title == title) {
                    // Called for its scrolling. Its point is chosen to miss the labels, so the
                    // centre of the label's own rectangle is used instead.
                    const auto [shown, point] = day(label.date);
                    Q_UNUSED(point);
                    QTest::mouseClick(shown, Qt::LeftButton, {}, label.rect.center().toPoint());
                    return;
                }
        QFAIL(qPrintable("no label " + title));
    }
    // Goes straight to the view, whichever widget has the focus. Typing into the date field
    // therefore needs its own QTest call, as in goToDate().
    void key(Qt::Key key) const { QTest::keyClick(view, key); }
    // Steps: click:<day>, hover:<day>, gap:<day>, escape, arrow (Right), right:<day>,
    // cancel, label:<title>.
    void perform(const QString& step) const {
        const QString verb = step.section(':', 0, 0);
        // Stays an invalid date for steps without one, such as "escape" or "label:Lunch", whose
        // branches do not read it. Leaving the end of section() open keeps a title whole even if
        // it contains a colon.
        const QDate day = QDate::fromString(step.section(':', 1), Qt::ISODate);
        if (verb == "click")
            click(day);
        else if (verb == "hover")
            hover(day);
        else if (verb == "gap")
            hoverGapBelow(day);
        else if (verb == "escape")
            key(Qt::Key_Escape);
        else if (verb == "arrow")
            key(Qt::Key_Right);
        else if (verb == "right")
            click(day, Qt::RightButton);
        else if (verb == "cancel")
            QTest::mouseClick(
                TestSupport::namedChild<QPushButton>(hintBar(), "SelectionHintCancel"),
                Qt::LeftButton);
        else if (verb == "label")
            clickLabel(step.section(':', 1));
    }
};

QDate date(const QString& text) {
    return QDate::fromString(text, Qt::ISODate);
}

// Records the region each watched widget paints.
struct PaintRecorder : QObject {
    // Several paints of one widget are united into one region, in that widget's own coordinates,
    // so it can be compared with cellRect(). A widget that was not painted has no entry.
    QMap<QObject*, QRegion> painted;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted[watched] += static_cast<QPaintEvent*>(event)->region();
        // Passes the event on, so the widget still paints as usual while it is being watched.
        return false;
    }
};

} // namespace

// Each slot except todayButtonPaintsItsCurrentState() builds its own YearView, so no scroll
// offset, selection or setting is carried from one test, or one data row, to the next.
class TestDesktopYearCalendar : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before every test function and again before every data row. A test that
    // needs another day calls fixClock() once more before it makes its YearView.
    void init() { TestSupport::fixClock(2025, 3, 15); }

    void startsAtTheCurrentMonthRow_data();
    void startsAtTheCurrentMonthRow();
    void rows_data();
    void rows();
    void prependingKeepsTheMonthsOnScreenStill();
    void aNewWidthKeepsTheTopMonth();
    void aNewWeekStartKeepsTheTopMonth();
    void appendingRunsPastDecember();
    void todayButtonVisibility_data();
    void todayButtonVisibility();
    void todayButtonResetsTheList();
    void todayButtonAndNoticeNeverOverlap_data();
    void todayButtonAndNoticeNeverOverlap();
    void todayButtonPaintsItsCurrentState();
    void weekStartFollowsTheSetting();
    void weekNumbersFollowTheSetting();
    void selection_data();
    void selection();
    void selectionEndsBeforeTheScreenIsCalled();
    void theScreenMayCloseTheViewFromItsCallback();
    void arrowKeys_data();
    void arrowKeys();
    void holdingAnArrowMovesOnce();
    void tJumpsToTodayAndResetsTheList();
    void pageKeys_data();
    void pageKeys();
    void goToDate_data();
    void goToDate();
    void enterAndN_data();
    void enterAndN();
    void hoverRepaintsTwoCellsAndNeverRebuilds();
    void selectionRepaintsOnlyTheChangedCells_data();
    void selectionRepaintsOnlyTheChangedCells();
    void notificationsMergeIntoOneRebuild();
    void storeChangesPatchTheIndex_data();
    void storeChangesPatchTheIndex();
    void indexCoversOnlyTheLoadedMonths();
    void emptyCalendarSelectionDrawsNoEvent();
    void loadedMonthsAndToggledCalendarsPatchTheIndex();
    void gridsKeepTheirPicturesCurrentAndOnlyNearTheView();
    void monthsAreLoadedAheadWithinAScreenOfAnEnd_data();
    void monthsAreLoadedAheadWithinAScreenOfAnEnd();
};

void TestDesktopYearCalendar::startsAtTheCurrentMonthRow_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("loadedMonths"); // at least: scrolling near the end loads more
    QTest::addColumn<int>("rowStart");     // the first month of today's row

    // The 24 months are January 2024 to December 2025. At 1200 wide three months share a row, so
    // March stands in the row that January opens.
    QTest::newRow("March") << QDate(2025, 3, 15) << 24 << 1;
    // December ends the first list: the months below are loaded so that it can reach the top.
    QTest::newRow("December") << QDate(2025, 12, 15) << 27 << 10;
}

void TestDesktopYearCalendar::startsAtTheCurrentMonthRow() {
    QFETCH(QDate, today);
    QFETCH(int, loadedMonths);
    QFETCH(int, rowStart);
    // Replaces the day set by init(). It has to come before the view is made, which reads the
    // current month as it starts.
    TestSupport::fixClock(today.year(), today.month(), today.day());
    YearView year;
    const QList<MonthData> months = year.view->months();
    QVERIFY2(months.size() >= loadedMonths, qPrintable(QString::number(months.size())));
    // The outer parentheses are needed: the preprocessor does not group by braces and would take
    // the comma in {2024, 1} for one between macro arguments.
    QCOMPARE(months.first(), (MonthData{2024, 1}));
    QCOMPARE(year.bar()->value(), year.grid(2025, today.month())->y());
    // Months in one row have the same y, so this shows that today's month lies in the row opened
    // by rowStart.
    QCOMPARE(year.grid(2025, rowStart)->y(), year.grid(2025, today.month())->y());
    QVERIFY(year.view->hasFocus());
}

// The two widths lie one pixel either side of the change from three columns to two.
void TestDesktopYearCalendar::rows_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<MonthData>>("sameRowAsJanuary");
    QTest::addColumn<MonthData>("nextRow");
    QTest::newRow("750 wide: three columns")
        << 750 << QList<MonthData>{{2025, 2}, {2025, 3}} << MonthData{2025, 4};
    QTest::newRow("749 wide: two columns")
        << 749 << QList<MonthData>{{2025, 2}} << MonthData{2025, 3};
}

void TestDesktopYearCalendar::rows() {
    QFETCH(int, width);
    QFETCH(QList<MonthData>, sameRowAsJanuary);
    QFETCH(MonthData, nextRow);
    YearView year({}, QSize(width, 800));
    const DesktopMonthGrid* january = year.grid(2025, 1);
    int x = january->x();
    for (MonthData month : sameRowAsJanuary) {
        const DesktopMonthGrid* grid = year.view->gridFor(month);
        QCOMPARE(grid->y(), january->y());
        QCOMPARE(grid->width(), january->width());
        // Each month starts where the one before ends, plus the gap. Months 200 wide starting at x
        // = 0 would stand at 0, 224 and 448.
        QCOMPARE(grid->x(), x + january->width() + 24); // equal shares, 24 between
        x = grid->x();
    }
    const DesktopMonthGrid* next = year.view->gridFor(nextRow);
    QCOMPARE(next->x(), january->x());
    // At least 40 and not exactly, because a taller neighbour can push the next row down. With
    // weeks starting on Monday, January 2025 fills five week rows (2 empty cells + 31 days), while
    // March needs six (5 + 31 = 36 cells).
    QVERIFY(next->y() >= january->y() + january->height() + 40);
    // December of the year before closes its row; January starts below a heading.
    QVERIFY(january->y() > year.grid(2024, 12)->geometry().bottom() + 40 + 48);
}

void TestDesktopYearCalendar::prependingKeepsTheMonthsOnScreenStill() {
    YearView year;
    year.bar()->setValue(40);
    QCOMPARE(year.view->months().size(), 24); // 50 or less: nothing is prepended
    // January's y with nothing above it. At offset 60 it appears at january - 60 on screen. Once
    // three months stand in front of it, its y and the bar's value must have grown by the same
    // amount for that difference to hold.
    const int january = year.grid(2024, 1)->y();
    // Past the 50 pixels at which nothing happens, yet close enough to the top for the scroll step
    // itself to put the last three months of 2023 in front. The checks can follow without a wait.
    year.bar()->setValue(60);
    QCOMPARE(year.view->months().size(), 27);
    QCOMPARE(year.view->months().first(), (MonthData{2023, 10}));
    // January 2024 stays where it was on screen.
    QCOMPARE(year.grid(2024, 1)->y() - year.bar()->value(), january - 60);
    // October to December share the first row, under the earlier year's heading.
    QCOMPARE(year.column()->columnLayout().headings.first().year, 2023);
    QCOMPARE(year.grid(2023, 10)->y(), year.grid(2023, 12)->y());
    QVERIFY(year.grid(2024, 1)->y() > year.grid(2023, 12)->geometry().bottom());
}

void TestDesktopYearCalendar::aNewWidthKeepsTheTopMonth() {
    YearView year;
    QCOMPARE(year.bar()->value(), year.grid(2025, 3)->y());
    // March's y tells when a new layout has taken effect, because the resizes below reach the
    // grids only after the event loop has run. The offset is checked once this value has changed.
    const int threeColumnsY = year.grid(2025, 3)->y();
    year.window.resize(700, 800); // two columns: every row moves
    QTRY_VERIFY(year.grid(2025, 3)->y() != threeColumnsY);
    QCOMPARE(year.bar()->value(), year.grid(2025, 1)->y()); // January tops March's old row
    year.window.resize(1200, 800);
    QTRY_COMPARE(year.grid(2025, 3)->y(), threeColumnsY);
    // In three columns January and March share a row again, so this is also the offset at which
    // the test began.
    QCOMPARE(year.bar()->value(), year.grid(2025, 1)->y());
}

void TestDesktopYearCalendar::aNewWeekStartKeepsTheTopMonth() {
    // With Monday first, June 2025 takes a sixth week row: July's row moves down.
    TestSupport::fixClock(2025, 7, 15);
    // Starts with Sunday first. June 2025 then has no empty cell before the 1st and fits its 30
    // days into five rows. With Monday first there are six empty cells, and 36 cells take six
    // rows.
    YearView year({}, {1200, 800}, false);
    const int sundayY = year.grid(2025, 7)->y();
    QCOMPARE(year.bar()->value(), sundayY);
    TestSupport::await(year.settings().setWeekStartsOnMonday(true));
    QTRY_VERIFY(year.grid(2025, 7)->y() > sundayY);
    QCOMPARE(year.bar()->value(), year.grid(2025, 7)->y());
}

void TestDesktopYearCalendar::appendingRunsPastDecember() {
    YearView year;
    // Stopping 500 pixels short of the end is still near enough for the step to load the next
    // three months at once. They follow the first 24, so index 24 is January 2026.
    year.bar()->setValue(year.bar()->maximum() - 500);
    const QList<MonthData> months = year.view->months();
    QCOMPARE(months.size(), 27);
    QCOMPARE(months[24], (MonthData{2026, 1}));
    QCOMPARE(months.last(), (MonthData{2026, 3}));
    QVERIFY(year.grid(2026, 1));
}

void TestDesktopYearCalendar::todayButtonVisibility_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("arrowDown");
    // The arrow column is read only in rows where the button is shown; here it has no effect.
    QTest::newRow("top") << 0 << false << true;
    // 400 and 401 are the two sides of the limit: the button appears from 401 on. The list opens
    // in January 2024, so the current month still lies below and the arrow points down.
    QTest::newRow("400") << 400 << false << true;
    QTest::newRow("401, current month below") << 401 << true << true;
    // A scroll bar clamps its value to its maximum, so this means the end of the list, whatever
    // its length.
    QTest::newRow("far below the current month") << 100000 << true << false;
}

void TestDesktopYearCalendar::todayButtonVisibility() {
    QFETCH(int, offset);
    QFETCH(bool, shown);
    YearView year;
    year.bar()->setValue(offset);
    QCOMPARE(year.view->showTodayButton(), shown);
    QCOMPARE(year.todayButton()->isVisible(), shown);
    if (shown) {
        QTEST(year.view->currentMonthBelow(), "arrowDown");
        QTEST(year.todayButton()->arrowPointsDown(), "arrowDown");
        const TodayButton* today = year.todayButton();
        const QRect button = today->cardRect().translated(today->pos());
        // QRect::right() is the last pixel inside the rectangle, hence the - 1. In a view 1200
        // wide a card ending at pixel 1175 leaves 1200 - 1175 - 1 = 24. The height below works the
        // same way.
        QCOMPARE(year.view->width() - button.right() - 1, 24);
        QCOMPARE(year.view->height() - button.bottom() - 1, 24);
    }
    // Hidden while a selection is in progress, back afterwards.
    year.bar()->setValue(1000);
    // Selecting has to hide the button even at an offset where it would otherwise be shown.
    year.click(QDate(2025, 3, 5));
    QVERIFY(year.view->selection().isSelecting());
    QVERIFY(!year.todayButton()->isVisible());
    year.key(Qt::Key_Escape);
    // click() may have scrolled to bring 5 March into view, so the offset is no longer known here.
    // The view is asked whether the button belongs there, and the widget has to agree.
    QCOMPARE(year.todayButton()->isVisible(), year.view->showTodayButton());
}

void TestDesktopYearCalendar::todayButtonPaintsItsCurrentState() {
    // Each change of arrow or press shows, over a shadow drawn from its cached picture.
    TodayButton button;
    // grab() renders a widget that was never shown, so no window is needed.
    const QImage up = button.grab().toImage();
    button.setArrowDown(true);
    const QImage down = button.grab().toImage();
    QVERIFY(down != up);
    button.setDown(true);
    QVERIFY(button.grab().toImage() != down);
    button.setDown(false);
    button.setArrowDown(false);
    // Back in the first state the picture must match the first one pixel for pixel. Anything that
    // an earlier state had left in the cached shadow would show up here.
    QCOMPARE(button.grab().toImage(), up);
}

void TestDesktopYearCalendar::todayButtonResetsTheList() {
    YearView year;
    // Reaching the end loads three more months and so moves the maximum, which is why it is read
    // again on every round. From 24 the list can grow to 27, 30 and 33; the check below asks for
    // 30.
    for (int i = 0; i < 3; ++i)
        year.bar()->setValue(year.bar()->maximum());
    QVERIFY(year.view->months().size() >= 30);
    QVERIFY(year.todayButton()->isVisible());
    QTest::mouseClick(year.todayButton(), Qt::LeftButton);
    // The list is cut back to its 24 months within the click itself, while the scrolling is still
    // under way. That is why the jump is seen as running on the next line.
    QCOMPARE(year.view->months(), MonthData::twoYearsAround(QDate(2025, 3, 15)));
    QVERIFY(year.view->isJumpingToToday());
    // The animated scroll ends with March's row at the top.
    QVERIFY(waitUntil([&] { return !year.view->isJumpingToToday(); }));
    QVERIFY(waitUntil([&] { return year.bar()->value() == year.grid(2025, 3)->y(); }));
}

void TestDesktopYearCalendar::todayButtonAndNoticeNeverOverlap_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("narrow window: the notice spans the button's place") << QSize(700, 700);
    QTest::newRow("wide window: side by side") << QSize(1400, 700);
}

void TestDesktopYearCalendar::todayButtonAndNoticeNeverOverlap() {
    QFETCH(QSize, size);
    YearView year({}, size);
    year.bar()->setValue(100000);
    TodayButton* today = year.todayButton();
    QVERIFY(today->isVisible());
    // Gives the card in window coordinates, the ones in which it is compared with the notice. It
    // is worked out anew on each call, because the button can move aside while a notice is shown.
    const auto todayCard = [&] {
        return today->cardRect().translated(today->mapTo(&year.window, QPoint(0, 0)));
    };
    const QRect alone = todayCard();

    int undone = 0;
    // The co_return makes this lambda a coroutine, which its QCoro::Task return type requires. It
    // does not suspend, so the count has gone up by the time the call returns.
    showUndoSnackBar(year.view, QStringLiteral("Event deleted"), [&undone]() -> QCoro::Task<> {
        ++undone;
        co_return;
    });
    NoticeQueue* notices = NoticeQueue::of(year.view);
    QVERIFY(notices->current());
    const QRect notice = notices->currentGeometry();
    QVERIFY(today->isVisible());
    QVERIFY2(!todayCard().intersects(notice), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                             .arg(todayCard().x())
                                                             .arg(todayCard().y())
                                                             .arg(todayCard().width())
                                                             .arg(todayCard().height())));
    QVERIFY(year.window.rect().contains(todayCard()));

    // A click on "Undo" reaches the notice, whatever lay beneath it.
    auto* undo = notices->current()->findChild<QPushButton*>(QStringLiteral("NoticeAction"));
    const QPoint point = undo->mapTo(&year.window, undo->rect().center());
    QWidget* target = year.window.childAt(point);
    // childAt() gives the topmost child at the point. Were the Today button, or another widget,
    // lying over the notice there, it would be returned instead of the action button.
    QCOMPARE(target, undo);
    QTest::mouseClick(target, Qt::LeftButton, {}, undo->rect().center());
    QVERIFY(waitUntil([&] { return undone == 1; }));
    // A click that had reached the Today button would have started a jump.
    QVERIFY(!year.view->isJumpingToToday());
    // With the notice gone the button is back in its corner.
    QCOMPARE(todayCard(), alone);
}

void TestDesktopYearCalendar::weekStartFollowsTheSetting() {
    YearView year({makeEvent("Lunch", QDate(2025, 6, 3))}, {1200, 800}, false);
    QCOMPARE(year.grid(2025, 6)->gridLayout().leading(), 0); // 1 June 2025 is a Sunday
    QVERIFY(year.grid(2025, 6)->dayCell(1).isWeekend);
    const int builds = year.view->indexBuildCount();
    TestSupport::await(year.settings().setWeekStartsOnMonday(true));
    // With Monday first, Sunday is the seventh column, so six empty cells come before 1 June.
    QVERIFY(waitUntil([&] { return year.grid(2025, 6)->gridLayout().leading() == 6; }));
    // Only the layout changes: the day index stays as it is.
    QCOMPARE(year.view->indexBuildCount(), builds);
    QCOMPARE(year.grid(2025, 6)->dayCell(3).events.size(), size_t(1));
    // Columns count from the first day of the week: with Monday first, 5 is Saturday and 0 is
    // Monday. With Sunday first, column 0 would be a weekend column.
    QVERIFY(year.grid(2025, 6)->gridLayout().isWeekendColumn(5));
    QVERIFY(!year.grid(2025, 6)->gridLayout().isWeekendColumn(0));
}

void TestDesktopYearCalendar::weekNumbersFollowTheSetting() {
    YearView year;
    // Used through both changes of the setting: the grid is laid out again in place, so the
    // pointer stays good.
    DesktopMonthGrid* march = year.grid(2025, 3);
    QVERIFY(!march->gridLayout().showsWeekNumbers()); // off unless chosen
    const int height = march->height();
    const int builds = year.view->indexBuildCount();
    TestSupport::await(year.settings().setShowWeekNumbers(true));
    QVERIFY(waitUntil([&] { return march->gridLayout().showsWeekNumbers(); }));
    QCOMPARE(march->gridLayout().weekNumber(0), 9);         // 24 February to 2 March
    QVERIFY(march->height() < height);                      // narrower days, lower months
    QCOMPARE(year.bar()->value(), year.grid(2025, 1)->y()); // the top row stays
    QCOMPARE(year.view->indexBuildCount(), builds);
    // A day under the pointer is still the day drawn there.
    year.click(QDate(2025, 3, 20));
    QVERIFY(year.view->selection().isSelecting());
    // The week number column moves the days sideways. If the search for the day under the pointer
    // still used the old columns, it could report a neighbour of the 20th. The selection start can
    // be dereferenced because isSelecting() was checked just before.
    QCOMPARE(*year.view->selection().selectionStart(), QDate(2025, 3, 20));
    TestSupport::await(year.settings().setShowWeekNumbers(false));
    QVERIFY(waitUntil([&] { return !march->gridLayout().showsWeekNumbers(); }));
    QCOMPARE(march->height(), height);
}

void TestDesktopYearCalendar::selection_data() {
    // Steps as YearView::perform takes them.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("selecting");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("reported"); // "first..last", or empty
    QTest::addColumn<QString>("opened");   // title of the event asked for, or empty
    // The hint follows the length of the preview: this one goes with a single day, the next one
    // with a longer range.
    const QString one = "Click same date to confirm, or another date for range";
    const QString more = "Click to create event";
    // A single day is written with its year, whereas a range within one year is written without
    // it, as in the next row.
    QTest::newRow("first click") << QStringList{"click:2025-03-05"} << true << "1 day"
                                 << "5 Mar 2025" << one << ""
                                 << "";
    // Both ends count: 8 - 5 + 1 = 4 days.
    QTest::newRow("pointer three days later")
        << QStringList{"click:2025-03-05", "hover:2025-03-08"} << true << "4 days"
        << "5 - 8 Mar" << more << ""
        << "";
    // Leaving the cells drops the previewed end but not the selection, so four days shrink back to
    // the day that was clicked.
    QTest::newRow("pointer in a gap between cells")
        << QStringList{"click:2025-03-05", "hover:2025-03-08", "gap:2025-03-08"} << true << "1 day"
        << "5 Mar 2025" << one << ""
        << "";
    // The pointer is before the start, yet the range is written with the earlier day first: 7 to
    // 10 March, 4 days.
    QTest::newRow("backwards preview")
        << QStringList{"click:2025-03-10", "hover:2025-03-07"} << true << "4 days"
        << "7 - 10 Mar" << more << ""
        << "";
    // February 2025 has 28 days, so the range is 28 February and 1, 2 and 3 March.
    QTest::newRow("across a month end")
        << QStringList{"click:2025-02-28", "hover:2025-03-03"} << true << "4 days"
        << "28 Feb - 3 Mar" << more << ""
        << "";
    // The years differ, so both are written out. The days are 30 and 31 December and 1 and 2
    // January.
    QTest::newRow("across a year end")
        << QStringList{"click:2024-12-30", "hover:2025-01-02"} << true << "4 days"
        << "30 Dec 2024 - 2 Jan 2025" << more << ""
        << "";
    // The range is reported with its earlier day first, whichever day was clicked first.
    QTest::newRow("second click on an earlier day")
        << QStringList{"click:2025-03-10", "click:2025-03-03"} << false << ""
        << ""
        << ""
        << "2025-03-03..2025-03-10"
        << "";
    // A second click on the start confirms a range of one day, with the same date as both its
    // ends.
    QTest::newRow("same day twice")
        << QStringList{"click:2025-03-05", "click:2025-03-05"} << false << ""
        << ""
        << ""
        << "2025-03-05..2025-03-05"
        << "";
    QTest::newRow("Escape") << QStringList{"click:2025-03-05", "hover:2025-03-08", "escape"}
                            << false << ""
                            << ""
                            << ""
                            << ""
                            << "";
    // The right button cancels even over another day, and does not take that day as the end of the
    // range.
    QTest::newRow("right click") << QStringList{"click:2025-03-05", "right:2025-03-09"} << false
                                 << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "";
    QTest::newRow("cancel button") << QStringList{"click:2025-03-05", "cancel"} << false << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "";
    // The label wins over the day beneath it: the event is asked for, the selection ends and no
    // range is reported.
    QTest::newRow("click on a label")
        << QStringList{"click:2025-03-05", "label:Lunch"} << false << ""
        << ""
        << ""
        << ""
        << "Lunch";
    QTest::newRow("Escape with nothing selected") << QStringList{"escape"} << false << ""
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "";
}

void TestDesktopYearCalendar::selection() {
    QFETCH(QStringList, steps);
    QFETCH(bool, selecting);
    YearView year({makeEvent("Lunch", QDate(2025, 3, 20))});
    QSignalSpy ranges(year.view, &DesktopYearCalendar::dateRangeSelected);
    QSignalSpy taps(year.view, &DesktopYearCalendar::eventTapped);
    for (const QString& step : steps)
        year.perform(step);
    QTest::qWait(0);                // calls out arrive after the handler
    QVERIFY(year.view->hasFocus()); // the keys stay with the year view
    const SelectionHintBar* bar = year.hintBar();
    QCOMPARE(year.view->selection().isSelecting(), selecting);
    QCOMPARE(bar->isVisible(), selecting);
    if (selecting) {
        QTEST(bar->count(), "count");
        QTEST(bar->range(), "range");
        QTEST(bar->hint(), "hint");
        const QRect box = bar->barRect().translated(bar->pos());
        // One pixel is allowed for rounding. In a view 1200 wide, a bar 300 wide at x = 450 covers
        // pixels 450 to 749, and QRect::center() rounds 599.5 down to 599, where the middle is
        // 600.
        QVERIFY(qAbs(box.center().x() - year.view->width() / 2) <= 1);
        QCOMPARE(year.view->height() - box.bottom() - 1, 24);
        QCOMPARE(TestSupport::namedChild<QPushButton>(bar, "SelectionHintCancel")->text(),
                 QStringLiteral("✕  Cancel"));
    } else {
        QVERIFY(!year.view->selection().selectionStart());
        QVERIFY(year.view->selection().shownDates().isEmpty());
    }
    QFETCH(QString, reported);
    // All reported ranges are collected, so a second report fails the comparison just as a missing
    // one does.
    QStringList got;
    for (const auto& call : ranges)
        got << call[0].toDate().toString(Qt::ISODate) + ".." +
                   call[1].toDate().toString(Qt::ISODate);
    QCOMPARE(got, reported.isEmpty() ? QStringList{} : QStringList{reported});
    QFETCH(QString, opened);
    QCOMPARE(taps.size(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty())
        QCOMPARE(taps.first().first().value<EventModel>().title, opened);
}

void TestDesktopYearCalendar::selectionEndsBeforeTheScreenIsCalled() {
    YearView year({makeEvent("Lunch", QDate(2025, 3, 20))});
    QList<bool> selectingAtCall;
    connect(year.view, &DesktopYearCalendar::dateRangeSelected, this,
            [&] { selectingAtCall << year.view->selection().isSelecting(); });
    connect(year.view, &DesktopYearCalendar::eventTapped, this,
            [&] { selectingAtCall << year.view->selection().isSelecting(); });
    // Two clicks make the first call out, for the range from 5 to 6 March.
    year.click(QDate(2025, 3, 5));
    year.click(QDate(2025, 3, 6));
    // Opens a second selection, so that the click on the label has one to end.
    year.click(QDate(2025, 3, 5));
    year.clickLabel("Lunch");
    QVERIFY(waitUntil([&] { return selectingAtCall.size() == 2; }));
    // Two calls in all, one for each signal, both made when the selection was already over.
    QCOMPARE(selectingAtCall, (QList<bool>{false, false}));
}

void TestDesktopYearCalendar::theScreenMayCloseTheViewFromItsCallback() {
    YearView year;
    // Turns null when the view is deleted, which is what the wait below looks for. The pointer in
    // year.view is not reset and must not be used after that.
    QPointer<DesktopYearCalendar> view = year.view;
    // Deletes the sender from within its own signal, so the view may not touch its members once it
    // has emitted. Its destructor takes it out of the window's list of children, so the window
    // does not delete it a second time.
    connect(year.view, &DesktopYearCalendar::dateRangeSelected, this, [&] { delete view.data(); });
    year.click(QDate(2025, 3, 5));
    year.click(QDate(2025, 3, 5));
    QVERIFY(waitUntil([&] { return view.isNull(); }));
}

void TestDesktopYearCalendar::arrowKeys_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QDate>("focused");
    QTest::newRow("right") << QList<int>{Qt::Key_Right} << QDate(2025, 3, 16);
    QTest::newRow("left") << QList<int>{Qt::Key_Left} << QDate(2025, 3, 14);
    // Up and Down move by a week: 15 - 7 = 8 March, and 15 + 7 = 22 March.
    QTest::newRow("up") << QList<int>{Qt::Key_Up} << QDate(2025, 3, 8);
    QTest::newRow("down") << QList<int>{Qt::Key_Down} << QDate(2025, 3, 22);
    // Three weeks are 21 days: 15 + 21 = 36, which is 5 April after the 31 days of March.
    QTest::newRow("across a month end")
        << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << QDate(2025, 4, 5);
    QList<int> toLastWeek(41, Qt::Key_Down); // 15 March + 287 days: 27 December
    // Right gives 28 December, and a week later is 4 January 2026. That day is past the loaded
    // list, which ends with December 2025.
    toLastWeek << Qt::Key_Right << Qt::Key_Down;
    QTest::newRow("down from 28 December") << toLastWeek << QDate(2026, 1, 4);
}

void TestDesktopYearCalendar::arrowKeys() {
    QFETCH(QList<int>, keys);
    QFETCH(QDate, focused);
    YearView year;
    // The ring is hidden until a key moves the focus.
    QVERIFY(!year.view->showFocus());
    const int offset = year.bar()->value();
    for (int key : keys)
        year.key(Qt::Key(key));
    QCOMPARE(year.view->focusedDate(), focused);
    QVERIFY(year.view->showFocus());
    QCOMPARE(year.bar()->value(), offset); // the view does not scroll to the focus
    // The focus may run ahead of the loaded months, in which case there is no grid to ask. The
    // other branch makes sure that this is the reason.
    DesktopMonthGrid* grid = year.view->gridFor(MonthData::of(focused));
    if (grid)
        QVERIFY(grid->dayCell(focused.day()).isFocused);
    else
        QVERIFY(focused > year.view->months().last().lastDay()); // not loaded: no ring
}

void TestDesktopYearCalendar::holdingAnArrowMovesOnce() {
    YearView year;
    // Built by hand because the last argument of the constructor used below marks a key press as
    // an auto-repeat, which QTest::keyClick() cannot do.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(year.view, &press);
    QVERIFY(press.isAccepted());
    for (int i = 0; i < 5; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(year.view, &repeat);
        // An ignored event goes on to the parent widgets, so this also shows that none of them
        // took it.
        QVERIFY(!repeat.isAccepted());
    }
    QCOMPARE(year.view->focusedDate(), QDate(2025, 3, 16));
}

void TestDesktopYearCalendar::tJumpsToTodayAndResetsTheList() {
    YearView year;
    year.bar()->setValue(year.bar()->maximum());
    QCOMPARE(year.view->months().size(), 27);
    // Moves the focus to the 14th and then to 7 March, so that T has somewhere to bring it back
    // from.
    year.key(Qt::Key_Left);
    year.key(Qt::Key_Up);
    year.key(Qt::Key_T);
    QCOMPARE(year.view->focusedDate(), QDate(2025, 3, 15));
    QVERIFY(year.view->showFocus());
    // Checked without a wait: the list is reset while the key is handled, and only the scrolling
    // at the end of the test takes time.
    QCOMPARE(year.view->months().size(), 24);
    QVERIFY(year.grid(2025, 3)->dayCell(15).isFocused);
    QVERIFY(waitUntil([&] { return year.bar()->value() == year.grid(2025, 3)->y(); }));
}

void TestDesktopYearCalendar::pageKeys_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("keys"); // key combinations
    QTest::addColumn<QDate>("focused");
    QTest::addColumn<MonthData>("topMonth"); // the first month of the first row in view
    const int down = Qt::Key_PageDown;
    const int up = Qt::Key_PageUp;
    // A page is one row of months. In three columns the focus goes from March to June and keeps
    // its 15th; June's row opens with April.
    QTest::newRow("Page Down") << 1200 << QList<int>{down} << QDate(2025, 6, 15)
                               << MonthData{2025, 4};
    QTest::newRow("Page Up") << 1200 << QList<int>{up} << QDate(2024, 12, 15)
                             << MonthData{2024, 10};
    // Four rows of three months are a year: March 2026, in the row that starts in January. The
    // months on the way have to be loaded by the key itself.
    QTest::newRow("Page Down into months not loaded yet")
        << 1200 << QList<int>(4, down) << QDate(2026, 3, 15) << MonthData{2026, 1};
    // Five rows back are 15 months: from March 2025 to December 2023, whose row opens with
    // October.
    QTest::newRow("Page Up into months not loaded yet")
        << 1200 << QList<int>(5, up) << QDate(2023, 12, 15) << MonthData{2023, 10};
    // 16 days on from the 15th is 31 March. June has no 31st, so the focus lands on the 30th.
    QList<int> toThirtyFirst(16, Qt::Key_Right);
    QTest::newRow("31 March to the end of June")
        << 1200 << (toThirtyFirst << down) << QDate(2025, 6, 30) << MonthData{2025, 4};
    // With two columns a page is two months, and May opens its own row: January, March, May.
    QTest::newRow("two columns") << 749 << QList<int>{down} << QDate(2025, 5, 15)
                                 << MonthData{2025, 5};
    QTest::newRow("Ctrl+Home back to today")
        << 1200 << QList<int>{down, down, (Qt::ControlModifier | Qt::Key_Home).toCombined()}
        << QDate(2025, 3, 15) << MonthData{2025, 1};
}

void TestDesktopYearCalendar::pageKeys() {
    QFETCH(int, width);
    QFETCH(QList<int>, keys);
    QFETCH(QDate, focused);
    QFETCH(MonthData, topMonth);
    YearView year({}, QSize(width, 800));
    for (int combined : keys) {
        // Key and modifiers travel in one int. A plain key such as Page Down comes out with no
        // modifiers.
        const QKeyCombination key = QKeyCombination::fromCombined(combined);
        QTest::keyClick(year.view, key.key(), key.keyboardModifiers());
    }
    QCOMPARE(year.view->focusedDate(), focused);
    QVERIFY(year.view->showFocus());
    QVERIFY(year.grid(focused.year(), focused.month())->dayCell(focused.day()).isFocused);
    // Ctrl+Home scrolls there as T does, animated.
    QVERIFY2(waitUntil([&] { return year.bar()->value() == year.view->gridFor(topMonth)->y(); }),
             qPrintable(QString::number(year.bar()->value())));
}

void TestDesktopYearCalendar::goToDate_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("day"); // invalid: the field says it is no date
    QTest::addColumn<MonthData>("topMonth");
    // Far outside the loaded list. May is in the row that April opens.
    QTest::newRow("ISO, years ahead") << "2031-05-17" << QDate(2031, 5, 17) << MonthData{2031, 4};
    // The blanks around the date are deliberate: the field has to accept them.
    QTest::newRow("ISO, a loaded month")
        << " 2025-08-02 " << QDate(2025, 8, 2) << MonthData{2025, 7};
    QTest::newRow("December: the months below are loaded")
        << "2025-12-24" << QDate(2025, 12, 24) << MonthData{2025, 10};
    // Written by the default locale of the machine running the test, so the field must be able to
    // read back what that locale prints.
    QTest::newRow("the locale's short date")
        << QLocale().toString(QDate(2027, 11, 2), QLocale::ShortFormat) << QDate(2027, 11, 2)
        << MonthData{2027, 10};
    // Written in the right form but not a day that exists. The view stays on the row it started
    // with, the one that January 2025 opens.
    QTest::newRow("no such day") << "2031-02-30" << QDate() << MonthData{2025, 1};
    QTest::newRow("words") << "next friday" << QDate() << MonthData{2025, 1};
}

void TestDesktopYearCalendar::goToDate() {
    QFETCH(QString, typed);
    QFETCH(QDate, day);
    QFETCH(MonthData, topMonth);
    YearView year;
    QTest::keyClick(year.view, Qt::Key_G, Qt::ControlModifier);
    GoToDateField* field = year.view->goToDateField();
    QVERIFY(field->isVisible());
    // The field is visible at once, but the focus may arrive a little later. Typing waits for it.
    QTRY_VERIFY(field->edit()->hasFocus());
    QTest::keyClicks(field->edit(), typed);
    QTest::keyClick(field->edit(), Qt::Key_Return);
    if (!day.isValid()) {
        QVERIFY(field->isVisible());
        QVERIFY(field->error().startsWith("Not a date"));
        QCOMPARE(field->edit()->text(), typed); // kept, to be corrected
        QCOMPARE(year.view->focusedDate(), QDate(2025, 3, 15));
        QTest::keyClick(field->edit(), Qt::Key_Escape);
        QVERIFY(!field->isVisible());
    } else {
        QVERIFY(!field->isVisible());
        QCOMPARE(year.view->focusedDate(), day);
        QVERIFY(year.view->showFocus());
        QVERIFY(year.grid(day.year(), day.month())->dayCell(day.day()).isFocused);
    }
    // Read without a wait, so going to a date places the row directly, unlike the animated scroll
    // of T. After a refused text this is still the starting row.
    QCOMPARE(year.bar()->value(), year.view->gridFor(topMonth)->y());
    QTRY_VERIFY(year.view->hasFocus());
}

void TestDesktopYearCalendar::enterAndN_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("asksForNew");
    // The day also holds an event of the hidden calendar, added before the others, which Enter has
    // to pass over.
    QTest::newRow("Enter on a day with two shown events")
        << int(Qt::Key_Return) << QDate(2025, 3, 20) << "First" << false;
    // The 26th is the middle of an event that lasts from the 25th to the 27th: neither its first
    // day nor its last.
    QTest::newRow("Enter on a day inside a multi-day event")
        << int(Qt::Key_Return) << QDate(2025, 3, 26) << "Trip" << false;
    // The one event on the 19th belongs to the hidden calendar, so the day counts as empty and
    // Enter asks for a new event.
    QTest::newRow("Enter on a day with no shown event")
        << int(Qt::Key_Return) << QDate(2025, 3, 19) << "" << true;
    QTest::newRow("N on a day with events") << int(Qt::Key_N) << QDate(2025, 3, 20) << "" << true;
}

void TestDesktopYearCalendar::enterAndN() {
    QFETCH(int, key);
    QFETCH(QDate, day);
    QFETCH(QString, opened);
    QFETCH(bool, asksForNew);
    YearView year({makeEvent("Hidden", QDate(2025, 3, 20), "hidden"),
                   makeEvent("First", QDate(2025, 3, 20), "work"),
                   makeEvent("Second", QDate(2025, 3, 20), "home"),
                   makeEvent("Trip", QDate(2025, 3, 25), QDate(2025, 3, 27), "home"),
                   makeEvent("Only hidden", QDate(2025, 3, 19), "hidden")});
    QSignalSpy ranges(year.view, &DesktopYearCalendar::dateRangeSelected);
    QSignalSpy taps(year.view, &DesktopYearCalendar::eventTapped);
    // Walks there one day at a time, so day must not be before 15 March: 5 presses for the 20th,
    // 11 for the 26th.
    for (int i = 0; i < QDate(2025, 3, 15).daysTo(day); ++i)
        year.key(Qt::Key_Right);
    QCOMPARE(year.view->focusedDate(), day);
    year.key(Qt::Key(key));
    QCOMPARE(ranges.size() + taps.size(), 0); // called after the key handler returns
    QVERIFY(waitUntil([&] { return ranges.size() + taps.size() == 1; }));
    // A new event is asked for through the same signal as a selected range, with the day as both
    // its ends.
    if (asksForNew) {
        QCOMPARE(ranges.first()[0].toDate(), day);
        QCOMPARE(ranges.first()[1].toDate(), day);
    } else {
        QCOMPARE(taps.first().first().value<EventModel>().title, opened);
    }
}

void TestDesktopYearCalendar::hoverRepaintsTwoCellsAndNeverRebuilds() {
    YearView year({makeEvent("Lunch", QDate(2025, 3, 4))});
    year.hover(QDate(2025, 3, 3));
    DesktopMonthGrid* march = year.grid(2025, 3);
    QTRY_COMPARE(march->hoveredDay(), 3);
    // Lets the paints of the first hover go through before the recorder starts to listen.
    QTest::qWait(0);
    PaintRecorder recorder;
    for (DesktopMonthGrid* grid : year.column()->findChildren<DesktopMonthGrid*>())
        grid->installEventFilter(&recorder);
    const int builds = year.view->indexBuildCount();
    // 3 and 4 March lie in the same week row, so bringing the second into view needs no vertical
    // scrolling, which would repaint far more than two cells.
    const auto [grid, point] = year.day(QDate(2025, 3, 4));
    QTest::mouseMove(grid, point);
    QCOMPARE(march->hoveredDay(), 4);
    // The hovered day changes within the mouse event, but the painting it asks for comes later.
    QTRY_VERIFY(!recorder.painted.isEmpty());
    QTest::qWait(0);
    QCOMPARE(recorder.painted.keys(), QList<QObject*>{march});
    const auto& layout = march->gridLayout();
    // Cells have fractional edges, and toAlignedRect() rounds outwards: from 10.4 to 60.2 becomes
    // 10 to 61. The comparison is exact, so one cell too many fails as well.
    QCOMPARE(recorder.painted[march], QRegion(layout.cellRect(3).toAlignedRect()) +
                                          QRegion(layout.cellRect(4).toAlignedRect()));
    QCOMPARE(year.view->indexBuildCount(), builds);
}

void TestDesktopYearCalendar::selectionRepaintsOnlyTheChangedCells_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("repainted"); // the days whose cells are painted again
    QTest::newRow("first click") << QStringList{"hover:2025-03-05"} << "click:2025-03-05"
                                 << QStringList{"2025-03-05"};
    // The 8th is painted again because the pointer leaves it, the 9th because it joins the range.
    QTest::newRow("the range grows by a day")
        << QStringList{"click:2025-03-05", "hover:2025-03-08"} << "hover:2025-03-09"
        << QStringList{"2025-03-08", "2025-03-09"};
    QTest::newRow("the range shrinks by two days")
        << QStringList{"click:2025-03-05", "hover:2025-03-08"} << "hover:2025-03-06"
        << QStringList{"2025-03-06", "2025-03-07", "2025-03-08"};
    // The range changes from 5 - 6 March to 4 - 5 March. The 5th is the start in both and is left
    // alone.
    QTest::newRow("the range turns back over its start")
        << QStringList{"click:2025-03-05", "hover:2025-03-06"} << "hover:2025-03-04"
        << QStringList{"2025-03-04", "2025-03-06"};
    // The two days lie in different months, so a cell of each of two grids is painted again.
    QTest::newRow("the range runs into the next month")
        << QStringList{"click:2025-03-30", "hover:2025-03-31"} << "hover:2025-04-01"
        << QStringList{"2025-03-31", "2025-04-01"};
    QTest::newRow("Escape clears the range")
        << QStringList{"click:2025-03-05", "hover:2025-03-07"} << "escape"
        << QStringList{"2025-03-05", "2025-03-06", "2025-03-07"};
    // The first arrow key shows the ring on the 16th. The second takes it from there to the 17th,
    // and both cells change.
    QTest::newRow("the focus moves a day")
        << QStringList{"arrow"} << "arrow" << QStringList{"2025-03-16", "2025-03-17"};
}

void TestDesktopYearCalendar::selectionRepaintsOnlyTheChangedCells() {
    QFETCH(QStringList, before);
    QFETCH(QString, step);
    QFETCH(QStringList, repainted);
    // Events lie on some of the repainted days, and the trip runs over the end of March, so cells
    // with content are covered too.
    YearView year({makeEvent("Lunch", QDate(2025, 3, 6)),
                   makeEvent("Trip", QDate(2025, 3, 28), QDate(2025, 4, 2))});
    for (const QString& earlier : before)
        year.perform(earlier);
    // Every day of the step is on screen before it, so that nothing scrolls.
    for (const QString& day : repainted)
        year.day(date(day));
    // Paints whatever is pending now, at once.
    const auto flushPaints = [&] {
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&year.window, &request);
    };
    // Paints what the earlier steps left pending, so that it is not counted as caused by the step
    // under test.
    flushPaints();
    PaintRecorder recorder;
    const auto grids = year.column()->findChildren<DesktopMonthGrid*>();
    for (DesktopMonthGrid* grid : grids)
        grid->installEventFilter(&recorder);
    const int builds = year.view->indexBuildCount();
    // The hint bar and the Today button float over the column: what lies under them is
    // painted again when they appear, change or go.
    const QList<QWidget*> overlays = {year.hintBar(), year.todayButton()};
    QList<QRect> overlaid;
    const auto addOverlays = [&] {
        for (QWidget* overlay : overlays)
            if (overlay->isVisible())
                overlaid << overlay->geometry();
    };
    // Taken before and after the step, because an overlay that goes away leaves its old place to
    // be painted, and one that appears covers a new one.
    addOverlays();
    year.perform(step);
    flushPaints();
    addOverlays();
    QMap<QObject*, QRegion> expected;
    for (const QString& text : repainted) {
        const QDate day = date(text);
        DesktopMonthGrid* grid = year.view->gridFor(MonthData::of(day));
        expected[grid] += grid->gridLayout().cellRect(day.day()).toAlignedRect();
    }
    // Without this, a step whose cells all lay beneath the overlays would pass with nothing
    // painted at all.
    QVERIFY(!recorder.painted.isEmpty());
    for (DesktopMonthGrid* grid : grids) {
        QRegion under;
        // mapFrom() gives the view's origin as the grid sees it. For a grid at (300, 200) in the
        // view that is (-300, -200), so an overlay at (500, 700) lies at (200, 500) in the grid.
        for (const QRect& rect : std::as_const(overlaid))
            under += rect.translated(grid->mapFrom(year.view, QPoint(0, 0)));
        // The areas under the overlays are taken out of both sides. Grids without an expected cell
        // are compared with an empty region, so a stray repaint in another month fails.
        QCOMPARE(recorder.painted.value(grid).subtracted(under),
                 expected.value(grid).subtracted(under));
    }
    QCOMPARE(year.view->indexBuildCount(), builds);
}

void TestDesktopYearCalendar::storeChangesPatchTheIndex_data() {
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QStringList>("titles"); // indexed on the day afterwards
    QTest::newRow("in a loaded month")
        << "work" << QDate(2025, 3, 10) << QStringList{"Lunch", "New"};
    QTest::newRow("past the loaded months") << "work" << QDate(2026, 6, 10) << QStringList{};
    QTest::newRow("of a calendar not shown")
        << "hidden" << QDate(2025, 3, 10) << QStringList{"Lunch"};
}

void TestDesktopYearCalendar::storeChangesPatchTheIndex() {
    QFETCH(QString, calendar);
    QFETCH(QDate, day);
    QFETCH(QStringList, titles);
    YearView year({makeEvent("Lunch", QDate(2025, 3, 10)),
                   makeEvent("Trip", QDate(2025, 2, 27), QDate(2025, 3, 2))});
    // Two counters: this one for building the day index from nothing, the next for updates of the
    // view. A change in the store should raise the second and leave the first alone.
    const int builds = year.view->indexBuildCount();
    const int rebuilds = year.view->rebuildCount();
    EventModel added = makeEvent("New", day);
    added.calendarId = calendar == "hidden" ? year.hidden : year.work;
    const QString id = year.addEvent(added);
    QVERIFY(waitUntil([&] {
        const auto& events = year.events().events();
        return std::any_of(events.cbegin(), events.cend(),
                           [&](const EventModel& event) { return event.id == id; });
    }));
    QCoreApplication::sendPostedEvents(year.view, QEvent::MetaCall); // the merged rebuild
    QVERIFY(year.view->rebuildCount() > rebuilds);
    QCOMPARE(year.view->indexBuildCount(), builds);
    QStringList indexed;
    for (const ShownEvent* event : year.view->eventsByDate().on(day))
        indexed << event->model->title;
    // The order within a day is not under test here, so both sides are compared in alphabetical
    // order.
    indexed.sort();
    QCOMPARE(indexed, titles);
    // 1 March is the third of the trip's four days. The patch must leave events it does not
    // concern in place.
    QCOMPARE(year.view->eventsByDate().on(QDate(2025, 3, 1)).size(), size_t(1));
    // The titles of the 2026 row describe a day in June of that year, so its count of 0 says
    // nothing about 10 March, where "Lunch" remains.
    if (day.year() == 2025) // what the March grid paints
        QCOMPARE(year.grid(2025, 3)->dayCell(10).events.size(), size_t(titles.size()));
}

void TestDesktopYearCalendar::notificationsMergeIntoOneRebuild() {
    YearView year;
    const int builds = year.view->rebuildCount();
    // An even number of toggles, so the calendar ends up shown as before and just the
    // notifications are left.
    for (int i = 0; i < 6; ++i)
        year.events().toggleCalendarSelection(year.home);
    // The task is kept and awaited later. Awaiting it here would run the event loop, and the
    // merged rebuild would take place before the next line could check that it is still pending.
    auto stored = year.settings().setWeekStartsOnMonday(false); // notifies at once
    QCOMPARE(year.view->rebuildCount(), builds);
    QVERIFY(waitUntil([&] { return year.view->rebuildCount() > builds; }));
    TestSupport::await(std::move(stored));
    // Six toggles and one setting make seven notifications, answered by a single rebuild. Checking
    // after the await also catches one that the finished write might have set off.
    QCOMPARE(year.view->rebuildCount(), builds + 1);
    QVERIFY(!year.grid(2025, 6)->gridLayout().weekStartsOnMonday());
}

void TestDesktopYearCalendar::indexCoversOnlyTheLoadedMonths() {
    // Spans 201 years, about 73,000 days, while the index should cover the 731 days of 2024 and
    // 2025.
    YearView year({makeEvent("Century", QDate(1950, 1, 1), QDate(2150, 12, 31))});
    const EventsByDate& index = year.view->eventsByDate();
    QCOMPARE(index.firstDay(), QDate(2024, 1, 1));
    QCOMPARE(index.lastDay(), QDate(2025, 12, 31));
    QCOMPARE(index.on(QDate(2024, 1, 1)).size(), size_t(1));
    // The event does cover this day; the index leaves it out because it lies before the first
    // loaded month.
    QVERIFY(index.on(QDate(2023, 12, 31)).empty());
    year.bar()->setValue(year.bar()->maximum());
    QCOMPARE(year.view->eventsByDate().lastDay(), QDate(2026, 3, 31));
    QCOMPARE(year.view->eventsByDate().on(QDate(2026, 3, 31)).size(), size_t(1));
    // The band runs on: the clipped days draw no closing edge.
    const auto band = year.grid(2026, 3)->dayCell(31).band();
    QVERIFY(band && !band->leftEdge && !band->rightEdge);
}

void TestDesktopYearCalendar::emptyCalendarSelectionDrawsNoEvent() {
    YearView year({makeEvent("Lunch", QDate(2025, 3, 20)),
                   makeEvent("Trip", QDate(2025, 4, 2), QDate(2025, 4, 5))});
    // Makes sure that there were labels to begin with, as otherwise their absence below would
    // prove nothing.
    QVERIFY(!year.grid(2025, 3)->labels().isEmpty());
    // An empty selection means that no calendar is shown, not that there is no filter.
    year.events().setSelectedCalendars({});
    QVERIFY(waitUntil([&] { return year.grid(2025, 3)->labels().isEmpty(); }));
    for (DesktopMonthGrid* grid : year.column()->findChildren<DesktopMonthGrid*>()) {
        QVERIFY(grid->labels().isEmpty());
        for (int day = 1; day <= grid->gridLayout().daysInMonth(); ++day)
            QVERIFY(grid->dayCell(day).events.empty());
    }
}

void TestDesktopYearCalendar::loadedMonthsAndToggledCalendarsPatchTheIndex() {
    // "Autumn" and "Spring" fall in months outside the first list, so they can turn up only once
    // both ends have been extended.
    YearView year({makeEvent("Century", QDate(1950, 1, 1), QDate(2150, 12, 31)),
                   makeEvent("Autumn", QDate(2023, 11, 2)), makeEvent("Spring", QDate(2026, 2, 3)),
                   makeEvent("Home", QDate(2025, 3, 4), "home")});
    const int builds = year.view->indexBuildCount();
    // Held by reference through the whole test, so each later read sees the view's index as it
    // stands then.
    const EventsByDate& index = year.view->eventsByDate();
    const auto titlesOn = [](const EventsByDate& days, const QDate& day) {
        QStringList titles;
        for (const ShownEvent* shown : days.on(day))
            titles << shown->model->title;
        return titles;
    };
    // Scroll steps that reach either end load three months each.
    year.bar()->setValue(year.bar()->maximum());
    year.bar()->setValue(YearViewStyle::Scrolling::loadPreviousUpTo);
    QCOMPARE(index.firstDay(), QDate(2023, 10, 1));
    QCOMPARE(index.lastDay(), QDate(2026, 3, 31));
    QCOMPARE(titlesOn(index, QDate(2023, 10, 1)), QStringList{"Century"});
    // The store brings the new months' events a moment later.
    QVERIFY(waitUntil([&] {
        // Two titles on each of these days: the event that spans every day and the one that came
        // with the new months.
        return titlesOn(index, QDate(2023, 11, 2)).size() == 2 &&
               titlesOn(index, QDate(2026, 2, 3)).size() == 2;
    }));
    // Takes "Home" out again, which leaves just "Century" on 4 March.
    year.events().toggleCalendarSelection(year.home);
    QVERIFY(waitUntil([&] { return titlesOn(index, QDate(2025, 3, 4)).size() == 1; }));
    QCOMPARE(year.view->indexBuildCount(), builds);
    // A second index, built from nothing over the same events, calendars and days, is the measure:
    // the patched one must list the same titles in the same order on every day.
    const EventsByDate built(year.events().events(), year.events().selectedCalendarIds(),
                             index.firstDay(), index.lastDay());
    for (QDate day = built.firstDay(); day <= built.lastDay(); day = day.addDays(1))
        QCOMPARE(titlesOn(index, day), titlesOn(built, day));
    // Catches shown events that a patch left counted although no day lists them.
    QCOMPARE(index.shownCount(), built.shownCount());
}

void TestDesktopYearCalendar::gridsKeepTheirPicturesCurrentAndOnlyNearTheView() {
    YearView year;
    DesktopMonthGrid* march = year.grid(2025, 3);
    QTRY_VERIFY(march->holdsFrame());
    // A change to the events repaints the kept picture: the cell no longer looks as before.
    const QRect cell = march->gridLayout().cellRect(20).toAlignedRect();
    const QImage before = march->grab(cell).toImage();
    EventModel dinner = makeEvent("Dinner", QDate(2025, 3, 20));
    dinner.calendarId = year.work;
    year.addEvent(dinner);
    // The grid has its new data before it has its new picture, so the picture is waited for
    // separately.
    QVERIFY(waitUntil([&] { return march->dayCell(20).events.size() == 1; }));
    QTRY_VERIFY(march->grab(cell).toImage() != before);
    // More than a screen below it, the grid lets its picture go; back in view, it paints
    // the same look again.
    const QImage shown = march->grab(cell).toImage();
    const int screen = year.view->scrollArea()->viewport()->height();
    // Loading moves the maximum further down, so it takes several steps to get a whole screen past
    // March. If March ends at 1500 and the viewport is 800 high, the offset must exceed 2300. The
    // limit of 10 ends the loop if the list stops growing.
    for (int i = 0; i < 10 && year.bar()->value() <= march->geometry().bottom() + screen; ++i)
        year.bar()->setValue(year.bar()->maximum());
    QVERIFY(year.bar()->value() > march->geometry().bottom() + screen);
    QVERIFY(!march->holdsFrame());
    year.bar()->setValue(march->y());
    QTRY_VERIFY(march->holdsFrame());
    QCOMPARE(march->grab(cell).toImage(), shown);
}

void TestDesktopYearCalendar::monthsAreLoadedAheadWithinAScreenOfAnEnd_data() {
    QTest::addColumn<bool>("down");
    QTest::addColumn<MonthData>("loaded"); // the new end of the list
    QTest::newRow("below") << true << MonthData{2026, 3};
    QTest::newRow("above") << false << MonthData{2023, 10};
}

void TestDesktopYearCalendar::monthsAreLoadedAheadWithinAScreenOfAnEnd() {
    QFETCH(bool, down);
    QFETCH(MonthData, loaded);
    YearView year;
    // The jump at the start moves the bar by itself and would interfere with the offset set below.
    QVERIFY(waitUntil([&] { return !year.view->isJumpingToToday(); }));
    QCOMPARE(year.view->months().size(), 24); // placed at today: nothing loaded ahead
    // Most of a screen short of where a step loads months itself.
    const int screen = year.view->scrollArea()->viewport()->height();
    // With a viewport 800 high this stops 700 pixels short of where a step loads months itself,
    // and so 100 pixels inside the one screen within which they are loaded ahead. Both directions
    // use the same distances.
    const int offset =
        down ? year.bar()->maximum() - YearViewStyle::Scrolling::loadMoreWithin - screen + 100
             : YearViewStyle::Scrolling::loadPreviousUpTo + screen - 100;
    year.bar()->setValue(offset);
    QCOMPARE(year.view->months().size(), 24); // not inside the step
    // Index 12 is January 2025 and index 0 is January 2024. The month is copied, so it still names
    // the same one after three others have been put in front of it.
    const MonthData top = year.view->months()[down ? 12 : 0];
    const int onScreen = year.view->gridFor(top)->y() - year.bar()->value();
    // The months arrive on their own once the event loop runs, with no further scrolling: 24 + 3 =
    // 27.
    QVERIFY(waitUntil([&] { return year.view->months().size() == 27; }));
    QCOMPARE(down ? year.view->months().last() : year.view->months().first(), loaded);
    QVERIFY(year.view->gridFor(loaded));
    // What the user sees stays where it was.
    QCOMPARE(year.view->gridFor(top)->y() - year.bar()->value(), onScreen);
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same file.
QTEST_MAIN(TestDesktopYearCalendar)
#include "tst_year_calendar.moc"
