// One painted month: cells, bands, badges, labels, pointer and tooltips, through the widget.
#include <tests/support/year_view_test_data.h>

#include <app/ui/style/theme.h>
#include <app/year_view/event_label_tooltip.h>
#include <app/year_view/month_grid.h>
#include <tests/support/test_support.h>

#include <QPaintEvent>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

using namespace YearViewTestData;

namespace {

// Records the rectangles of every paint the grid gets.
class PaintRecorder : public QObject {
public:
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // Adds up the regions of all paints, because one change may be painted in several
            // steps.
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        // False lets the event go on to the grid, which still has to paint itself.
        return false;
    }
};

// A month grid in a window, over a set of events (calendars "work" and "home" shown).
struct Grid {
    // The grid reads this same object: a test changes a field and then calls refresh() or
    // updateCell() to make it show. It is declared before the window so that it is destroyed after
    // the window and the grid in it.
    MonthGridInputs inputs;
    QWidget window;
    // Owned by the window as its child, so it is not deleted here.
    DesktopMonthGrid* grid = nullptr;

    Grid(MonthData month, const QList<EventModel>& events, bool mondayFirst, int cell = 60,
         const QList<CalendarModel>& calendars = {makeCalendar("work", "#6f97b8")}) {
        inputs.weekStartsOnMonday = mondayFirst;
        // One month more on each side, so that events crossing into or out of the month are
        // indexed there too.
        inputs.eventsByDate = EventsByDate(events, {"work", "home"}, month.firstDay().addMonths(-1),
                                           month.lastDay().addMonths(1));
        inputs.colors = EventColors(calendars);
        grid = new DesktopMonthGrid(month, inputs, &window);
        const int width = cell * 7;
        // Rounded up so that a fraction of a pixel does not cut off the last row.
        const int height = int(std::ceil(MonthGridLayout::heightFor(month, mondayFirst, width)));
        // Leaves 20 pixels at the sides and 120 above the grid; the space above has room for a
        // label's tooltip.
        grid->setGeometry(20, 120, width, height);
        window.resize(width + 40, height + 160);
        window.show();
        // On failure this leaves the constructor, not the test function, which goes on with its
        // failure recorded.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Start with the pointer outside the grid (a move to where it already is sends nothing).
        QTest::mouseMove(&window, QPoint(1, 1));
    }
    const MonthGridLayout& layout() const { return grid->gridLayout(); }
    QRectF cell(int day) const { return layout().cellRect(day); }
    QPoint center(int day) const { return cell(day).center().toPoint(); }
    // The label tooltip, made in the window the first time one is due.
    EventLabelTooltip* tooltip() const {
        // Null until the first tooltip is made, so tests check the pointer before they use it.
        return window.findChild<EventLabelTooltip*>("EventLabelTooltip");
    }
    // Paints the whole grid again at each call. Tests that read many pixels take one image and
    // keep it, instead of calling pixel() in a loop.
    QImage image() const { return grid->grab().toImage(); }
    QColor pixel(const QPointF& at) const { return image().pixelColor(at.toPoint()); }
    // A point of the cell's background, clear of the number, the stroke and the badge.
    QPointF background(int day) const { return cell(day).topLeft() + QPointF(6, 6); }
};

QColor blend(QColor below, QRgb color, qreal opacity) {
    const QColor above = QColor::fromRgba(color);
    const auto mix = [&](int a, int b) {
        // The upper colour counts with its opacity and the lower one with the rest. 0xF5 (245) at
        // 128/255 over 255 gives 250. The alpha within "color" is not used.
        return int(std::lround(b * opacity + a * (1 - opacity)));
    };
    return QColor(mix(below.red(), above.red()), mix(below.green(), above.green()),
                  mix(below.blue(), above.blue()));
}

// Compares channel by channel and allows a small difference, since painting and blend() may round
// differently.
bool near(const QColor& actual, const QColor& expected, int tolerance = 3) {
    return qAbs(actual.red() - expected.red()) <= tolerance &&
           qAbs(actual.green() - expected.green()) <= tolerance &&
           qAbs(actual.blue() - expected.blue()) <= tolerance;
}

// Names both colours when it fails. The arguments are written out twice, so they must be
// expressions that can be repeated without effect.
#define QVERIFY_COLOR(actual, expected)                                                            \
    QVERIFY2(near(actual, expected),                                                               \
             qPrintable(QStringLiteral("%1 != %2").arg((actual).name(), QColor(expected).name())))

// Must stay above "plain", which is calculated from it: constants in a file are initialised in the
// order they are written.
const QColor surface = QColor::fromRgba(Theme::palette().surface);
// An ordinary weekday's background: the light grey is about half transparent, so the window
// surface shows through.
const QColor plain = blend(surface, 0xFFF5F5F5, 128 / 255.0);

QStringList titles(const QList<EventLabelOverlay::Label>& labels, const QDate& day) {
    QStringList result;
    for (const auto& label : labels)
        if (label.date == day)
            result << label.event->model->title;
    return result;
}

} // namespace

class TestDesktopMonthGrid : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row. Today is Saturday 15 March 2025, which makes the
    // 12th a past day and the 20th a future one.
    void init() { TestSupport::fixClock(2025, 3, 15); }

    void labelChoice_data();
    void labelChoice();
    void labelsStackFromTheirDayAndHangLeftInTheLastColumn();
    void labelSizesFollowTheCell_data();
    void labelSizesFollowTheCell();
    void bandEdgesAcrossAWeekBreak_data();
    void bandEdgesAcrossAWeekBreak();
    void badgeCountsEveryEventOfTheDay_data();
    void badgeCountsEveryEventOfTheDay();
    void firstSingleDayEventTintsTheDay();
    void cellColours_data();
    void cellColours();
    void todayAndPastDays();
    void focusRingOnlyWhenGiven();
    void hoverRepaintsOnlyTheTwoCells();
    void clicksOnDays();
    void dragOffACellCancelsThePress();
    void clickOnTheEmptyPartOfALabel();
    void tooltipAfterRestingOnALabel_data();
    void tooltipAfterRestingOnALabel();
    void handCursorOverDaysAndLabels();
    void monthTitleMarksTheCurrentMonth();
};

void TestDesktopMonthGrid::labelChoice_data() {
    QTest::addColumn<QList<EventModel>>("events");
    QTest::addColumn<QStringList>("labelled");
    const QDate day(2025, 3, 12);
    // Multi-day events come first, then single-day ones, up to three labels: M1 and M2 overtake
    // S1, and S2 finds no place left.
    QTest::newRow("two multi-day and two single-day events begin")
        << QList<EventModel>{makeEvent("S1", day), makeEvent("M1", day, day.addDays(2)),
                             makeEvent("S2", day), makeEvent("M2", day, day.addDays(8))}
        << QStringList{"M1", "M2", "S1"};
    // A label belongs to the day an event begins, so bands that merely continue here get none on
    // this day.
    QTest::newRow("only multi-day events that began earlier")
        << QList<EventModel>{makeEvent("Earlier", day.addDays(-2), day.addDays(1)),
                             makeEvent("Before", day.addDays(-1), day)}
        << QStringList{};
    QTest::newRow("single-day events: the first three in store order")
        << QList<EventModel>{makeEvent("A", day), makeEvent("B", day), makeEvent("C", day),
                             makeEvent("D", day)}
        << QStringList{"A", "B", "C"};
    // The three places are shared by events that begin on the day; a band passing through uses
    // none of them.
    QTest::newRow("an earlier band does not take a place")
        << QList<EventModel>{makeEvent("Earlier", day.addDays(-3), day), makeEvent("A", day)}
        << QStringList{"A"};
    // The grid shows "work" and "home", so an event of "other" never reaches the labels.
    QTest::newRow("hidden calendar")
        << QList<EventModel>{makeEvent("Private", day, "other")} << QStringList{};
}

void TestDesktopMonthGrid::labelChoice() {
    QFETCH(QList<EventModel>, events);
    Grid month({2025, 3}, events, true);
    QTEST(titles(month.grid->labels(), QDate(2025, 3, 12)), "labelled");
}

void TestDesktopMonthGrid::labelsStackFromTheirDayAndHangLeftInTheLastColumn() {
    const QDate wednesday(2025, 3, 12), sunday(2025, 3, 16);
    Grid month(
        {2025, 3},
        {makeEvent("One", wednesday), makeEvent("Two", wednesday), makeEvent("Weekend", sunday)},
        true);
    const auto& layout = month.layout();
    const qreal f = layout.labelHeight();
    QList<QRectF> onWednesday, onSunday;
    // The events begin on two days, so whatever is not Wednesday's is Sunday's.
    for (const auto& label : month.grid->labels())
        (label.date == wednesday ? onWednesday : onSunday) << label.rect;
    QCOMPARE(onWednesday.size(), 2);
    QCOMPARE(onWednesday[0].topLeft(), layout.labelAnchor(12));
    // The second label lies one label height plus a gap of one pixel below the first.
    QCOMPARE(onWednesday[1].topLeft(), layout.labelAnchor(12) + QPointF(0, f + 1));
    // The first label begins above its cell, by 0.8 of its own height. The tiny tolerance is for
    // floating-point error.
    QVERIFY(qAbs(layout.cellRect(12).top() - onWednesday[0].top() - 0.8 * f) < 1e-9);
    QCOMPARE(onSunday.size(), 1);
    // With weeks from Monday, Sunday is the last column, where a label growing to the right would
    // leave the grid. It therefore ends at the grid's right edge, but keeps the usual height of
    // its anchor.
    QVERIFY(month.grid->labels().last().alignedRight);
    QCOMPARE(onSunday[0].right(), layout.gridRight());
    QCOMPARE(onSunday[0].top(), layout.labelAnchor(16).y());
}

void TestDesktopMonthGrid::labelSizesFollowTheCell_data() {
    QTest::addColumn<int>("cell");
    QTest::addColumn<QString>("title");
    QTest::addColumn<qreal>("height");
    QTest::addColumn<qreal>("width");
    // The width goes from one cell for a short title to two cells for a long one: 30 to 60 here,
    // 80 to 160 for the large cell. The height depends on the cell alone.
    QTest::newRow("small cell, short title") << 30 << "A" << 14.0 << 30.0;
    QTest::newRow("small cell, long title")
        << 30 << "A title far too long for two cells" << 14.0 << 60.0;
    QTest::newRow("large cell, short title") << 80 << "A" << 20.0 << 80.0;
    QTest::newRow("large cell, long title")
        << 80 << "A title far too long for two large cells" << 20.0 << 160.0;
}

void TestDesktopMonthGrid::labelSizesFollowTheCell() {
    QFETCH(int, cell);
    QFETCH(QString, title);
    Grid month({2025, 3}, {makeEvent(title, QDate(2025, 3, 12))}, true, cell);
    QCOMPARE(month.grid->labels().size(), 1);
    const QRectF rect = month.grid->labels().first().rect;
    QTEST(rect.height(), "height");
    QTEST(rect.width(), "width");
}

void TestDesktopMonthGrid::bandEdgesAcrossAWeekBreak_data() {
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("right");
    // Friday 7 March to Tuesday 11 March 2025, weeks starting on Monday.
    QTest::newRow("Friday: first day") << 7 << true << false;
    QTest::newRow("Saturday") << 8 << false << false;
    // A row's end is no end of the event: the band has an edge at its first and last day, and
    // stays open where it goes on in the next row.
    QTest::newRow("Sunday: end of the row, still open") << 9 << false << false;
    QTest::newRow("Monday: start of the next row, still open") << 10 << false << false;
    QTest::newRow("Tuesday: last day") << 11 << false << true;
}

void TestDesktopMonthGrid::bandEdgesAcrossAWeekBreak() {
    QFETCH(int, day);
    QFETCH(bool, left);
    QFETCH(bool, right);
    Grid month({2025, 3},
               {makeEvent("Trip", QDate(2025, 3, 7), QDate(2025, 3, 11), "work", "#4CAF50")}, true);
    const auto band = month.grid->dayCell(day).band();
    // Stops the test here if the day has no band, before the optional is dereferenced.
    QVERIFY(band.has_value());
    QCOMPARE(band->leftEdge, left);
    QCOMPARE(band->rightEdge, right);

    // What is drawn: the edge colour inside each side that has one, the band's faint fill on
    // the others, and the top and bottom edges always.
    const QColor green(0x4C, 0xAF, 0x50);
    const QRectF cell = month.cell(day);
    // The edge's thickness. For a cell of 60 pixels it is 3.6, and taking the colour at half of
    // it, 1.8 pixels in, meets the middle of the edge.
    const qreal w = 0.06 * cell.width();
    const QImage image = month.image();
    const auto at = [&](qreal x, qreal y) { return image.pixelColor(QPointF(x, y).toPoint()); };
    QVERIFY_COLOR(at(cell.center().x(), cell.top() + w / 2), green);
    QVERIFY_COLOR(at(cell.center().x(), cell.bottom() - w / 2), green);
    // Checked in both directions: green where an edge is expected, and not green where the band is
    // open.
    QCOMPARE(near(at(cell.left() + w / 2, cell.center().y()), green), left);
    QCOMPARE(near(at(cell.right() - w / 2, cell.center().y()), green), right);
    // The 12th is the day after the event ends, so the band must not run on into it.
    QVERIFY(month.grid->dayCell(12).band() == std::nullopt);
}

void TestDesktopMonthGrid::badgeCountsEveryEventOfTheDay_data() {
    QTest::addColumn<int>("singles");
    QTest::addColumn<int>("passingThrough");
    QTest::addColumn<QString>("badge");
    QTest::newRow("two events: no badge") << 2 << 0 << "";
    // The badge gives the number of events beyond two: 3 - 2 = 1, and 5 - 2 = 3.
    QTest::newRow("three events") << 3 << 0 << "+1";
    QTest::newRow("five events") << 5 << 0 << "+3";
    // One single-day event and three bands make 4 events, so the badge says +2, although the bands
    // have no labels on this day.
    QTest::newRow("events passing through count too") << 1 << 3 << "+2";
}

void TestDesktopMonthGrid::badgeCountsEveryEventOfTheDay() {
    QFETCH(int, singles);
    QFETCH(int, passingThrough);
    const QDate day(2025, 3, 19);
    QList<EventModel> events;
    // Each band begins the day before and ends the day after, so on the day itself it neither
    // begins nor ends.
    for (int i = 0; i < passingThrough; ++i)
        events << makeEvent(QStringLiteral("Band %1").arg(i), day.addDays(-1), day.addDays(1));
    for (int i = 0; i < singles; ++i)
        events << makeEvent(QStringLiteral("Single %1").arg(i), day);
    Grid month({2025, 3}, events, true);
    const DesktopDayCell cell = month.grid->dayCell(19);
    QTEST(cell.badgeText(), "badge");

    // The grey box sits in the content's bottom right corner.
    const QRectF content = cell.contentRect(month.cell(19));
    // The lower right quarter of the content, from its centre to its corner, made larger to whole
    // pixels.
    const QRect corner = QRectF(content.center(), content.bottomRight()).toAlignedRect();
    const QImage image = month.image();
    int grey = 0;
    for (int y = corner.top(); y <= corner.bottom(); ++y)
        for (int x = corner.left(); x <= corner.right(); ++x)
            grey += near(image.pixelColor(x, y), QColor(0x75, 0x75, 0x75), 6);
    // More than 10 pixels are asked for, so that a few stray pixels of similar grey don't pass as
    // a badge. The same line checks that no box is painted when the text is empty.
    QCOMPARE(grey > 10, !cell.badgeText().isEmpty());
}

void TestDesktopMonthGrid::firstSingleDayEventTintsTheDay() {
    const QDate wednesday(2025, 3, 19);
    Grid month({2025, 3},
               {makeEvent("Band", wednesday.addDays(-1), wednesday.addDays(1), "work", "#FF0000"),
                makeEvent("Green", wednesday, "work", "#4CAF50"),
                makeEvent("Blue", wednesday, "work", "#0000FF")},
               true);
    // Below the labels that lie over the cell's top, left of the badge: the band's faint red
    // under the translucent background, and the green tint over it.
    const QRectF content = month.grid->dayCell(19).contentRect(month.cell(19));
    // Built up in the order of painting: red at 0.1 over the surface, then the half-transparent
    // grey, with the green at 0.15 on top in the check below. Blue is the second single-day event
    // and must leave no trace.
    const QColor banded = blend(blend(surface, 0xFFFF0000, 0.1), 0xFFF5F5F5, 128 / 255.0);
    QVERIFY_COLOR(month.pixel(content.bottomLeft() + QPointF(4, -4)),
                  blend(banded, 0xFF4CAF50, 0.15));
    // A day without single-day events keeps its plain background.
    QVERIFY_COLOR(month.pixel(month.background(26)), plain);
}

void TestDesktopMonthGrid::cellColours_data() {
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("whiteNumber");
    const QColor weekend(0xF0, 0xFA, 0xFF);
    // 22 and 23 March 2025 are a weekend; 19 is a Wednesday.
    QTest::newRow("weekday") << 19 << "" << plain << false;
    QTest::newRow("weekend") << 22 << "" << weekend << false;
    // The pointer replaces the pale weekend background with a strong one, so the number turns
    // white to stay readable.
    QTest::newRow("weekend under the pointer") << 22 << "hover" << QColor(0x4F, 0xC3, 0xF7) << true;
    QTest::newRow("pressed") << 19 << "press" << QColor(0x21, 0x96, 0xF3) << true;
    QTest::newRow("selected") << 19 << "selected" << QColor(0x42, 0xA5, 0xF5) << true;
    QTest::newRow("selection start") << 19 << "start" << QColor(0x1E, 0x88, 0xE5) << true;
    // While a selection is being made elsewhere, the background stays that of a weekend, but the
    // number still turns white.
    QTest::newRow("under the pointer while selecting elsewhere")
        << 22 << "hover selecting" << weekend << true;
}

void TestDesktopMonthGrid::cellColours() {
    QFETCH(int, day);
    QFETCH(QString, action);
    QFETCH(QColor, background);
    QFETCH(bool, whiteNumber);
    Grid month({2025, 3}, {}, true);
    const QDate date(2025, 3, day);
    // Puts the selection on the 26th, away from the day that is checked, so that what changes
    // there comes from the pointer.
    if (action.contains("selecting")) {
        month.inputs.isSelecting = true;
        month.inputs.selectionStart = QDate(2025, 3, 26);
        month.inputs.shownDates = {QDate(2025, 3, 26)};
    }
    if (action == "selected" || action == "start") {
        month.inputs.isSelecting = true;
        month.inputs.shownDates = {date};
        // The start is also one of the shown dates, so this row checks that its colour wins over
        // the one for selected days.
        if (action == "start")
            month.inputs.selectionStart = date;
    }
    month.grid->refresh(); // as the year view does when it changes the inputs
    if (action.startsWith("hover"))
        QTest::mouseMove(month.grid, month.center(day));
    if (action == "press")
        QTest::mousePress(month.grid, Qt::LeftButton, {}, month.center(day));
    // Waits until the move has been handled; for rows without a hover the condition is true at
    // once.
    QTRY_VERIFY(action.startsWith("hover") ? month.grid->hoveredDay() == day : true);
    QVERIFY_COLOR(month.pixel(month.background(day)), background);
    QCOMPARE(month.grid->dayCell(day).dayNumberColor() == QColor(Qt::white), whiteNumber);
    // Gives the button back, so that it is not still held down when the next row begins.
    if (action == "press")
        QTest::mouseRelease(month.grid, Qt::LeftButton, {}, month.center(day));
}

void TestDesktopMonthGrid::todayAndPastDays() {
    Grid month({2025, 3}, {}, true);
    const QPointF center = month.cell(15).center();
    const qreal circle = 0.4 * month.cell(15).width();
    // The circle is 0.4 of the cell wide, 24 pixels for a cell of 60. This point is 24 / 2 - 2 =
    // 10 pixels left of the centre: inside the rim and beside the digits.
    const QPointF insideCircle = center - QPointF(circle / 2 - 2, 0);
    // Today: a red circle, also under the pointer.
    QVERIFY_COLOR(month.pixel(insideCircle), QColor(0xEF, 0x44, 0x44));
    QTest::mouseMove(month.grid, center.toPoint());
    // The hover has to be registered first, or the next check would look at the same picture as
    // the one before.
    QTRY_COMPARE(month.grid->hoveredDay(), 15);
    QVERIFY_COLOR(month.pixel(insideCircle), QColor(0xEF, 0x44, 0x44));
    // Selected: a plain white number on blue instead.
    month.inputs.shownDates = {QDate(2025, 3, 15), QDate(2025, 3, 12)};
    // Changing the inputs does not repaint anything by itself; each changed cell has to be
    // updated.
    month.grid->updateCell(15);
    month.grid->updateCell(12);
    QVERIFY_COLOR(month.pixel(insideCircle), QColor(0x42, 0xA5, 0xF5));

    // A past day has the stroke; a selected past day has none.
    const QRectF past = month.cell(12);
    // A place the stroke passes through: a tenth of the width from the left and about a third of
    // the height from the top.
    const QPointF onStroke(past.left() + 0.1 * past.width(), past.top() + 0.34 * past.height());
    QVERIFY(month.grid->dayCell(12).isPast);
    QVERIFY(!month.grid->dayCell(12).showsStrike());
    // The selection's blue at this point shows that the stroke is gone, not just drawn in another
    // colour.
    QVERIFY_COLOR(month.pixel(onStroke), QColor(0x42, 0xA5, 0xF5));
    month.inputs.shownDates.clear();
    month.grid->updateCell(12);
    QVERIFY(month.grid->dayCell(12).showsStrike());
    // The tolerance is 1 instead of 3, so that even a faint stroke counts as different from the
    // plain background.
    QVERIFY(!near(month.pixel(onStroke), plain, 1));
    // Past days have a paler number than days to come, such as the 20th below.
    QCOMPARE(month.grid->dayCell(12).dayNumberColor(), QColor(0xBD, 0xBD, 0xBD));
    QCOMPARE(month.grid->dayCell(20).dayNumberColor(), QColor(0x42, 0x42, 0x42));
    QVERIFY(!month.grid->dayCell(20).showsStrike());
}

void TestDesktopMonthGrid::focusRingOnlyWhenGiven() {
    Grid month({2025, 3}, {}, true);
    const QColor indigo(0x39, 0x49, 0xAB);
    const auto ringPixels = [&] {
        const QImage image = month.image();
        const QRect cell = month.cell(20).toAlignedRect();
        int count = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                count += near(image.pixelColor(x, y), indigo, 50);
        return count;
    };
    // No indigo may be there beforehand, or the count after setting the focus would prove nothing.
    QCOMPARE(ringPixels(), 0);
    month.inputs.focusedDate = QDate(2025, 3, 20);
    month.grid->updateCell(20);
    QVERIFY(month.grid->dayCell(20).isFocused);
    // Four sides of about 50 pixels each.
    QVERIFY2(ringPixels() > 150, qPrintable(QString::number(ringPixels())));
}

void TestDesktopMonthGrid::hoverRepaintsOnlyTheTwoCells() {
    Grid month({2025, 3}, {makeEvent("Lunch", QDate(2025, 3, 4))}, true);
    // The pointer starts on the 3rd, so the move to the 4th has one cell to leave and one to
    // enter.
    QTest::mouseMove(month.grid, month.center(3));
    QTRY_COMPARE(month.grid->hoveredDay(), 3);
    // Lets paints that are still waiting run before the recorder is installed; otherwise they
    // would be counted with those of the next move.
    QTest::qWait(0);
    PaintRecorder recorder;
    month.grid->installEventFilter(&recorder);
    QTest::mouseMove(month.grid, month.center(4));
    QCOMPARE(month.grid->hoveredDay(), 4);
    // The hovered day changes at once, but the paint comes later through the event loop.
    QTRY_VERIFY(recorder.paints > 0);
    const QRegion expected =
        QRegion(month.cell(3).toAlignedRect()) + QRegion(month.cell(4).toAlignedRect());
    // Must match exactly. The 4th has a label that rises above its cell, and even that part must
    // not be added to the repainted area.
    QCOMPARE(recorder.painted, expected);
}

void TestDesktopMonthGrid::clicksOnDays() {
    Grid month({2025, 3}, {}, true);
    // The spies are created before the click, since they record nothing that was sent earlier.
    QSignalSpy taps(month.grid, &DesktopMonthGrid::dayTapped);
    QSignalSpy hovers(month.grid, &DesktopMonthGrid::dayHovered);
    QTest::mouseClick(month.grid, Qt::LeftButton, {}, month.center(5));
    QCOMPARE(taps.size(), 1);
    QCOMPARE(taps.first().first().toDate(), QDate(2025, 3, 5));
    // The hover signal reports the same day as the tap.
    QCOMPARE(hovers.last().first().toDate(), QDate(2025, 3, 5));
    // Secondary clicks and clicks between the cells are not day clicks.
    QTest::mouseClick(month.grid, Qt::RightButton, {}, month.center(6));
    QTest::mouseClick(month.grid, Qt::LeftButton, {},
                      month.layout().titleRect().center().toPoint());
    // Still the one tap from the first click.
    QCOMPARE(taps.size(), 1);
}

void TestDesktopMonthGrid::dragOffACellCancelsThePress() {
    Grid month({2025, 3}, {}, true);
    QSignalSpy taps(month.grid, &DesktopMonthGrid::dayTapped);
    QSignalSpy exits(month.grid, &DesktopMonthGrid::dayHoverExited);
    QTest::mousePress(month.grid, Qt::LeftButton, {}, month.center(5));
    QCOMPARE(month.grid->pressedDay(), 5);
    QVERIFY(month.grid->dayCell(5).isPressed);
    QTest::mouseMove(month.grid, month.center(6));
    // Leaving the cell with the button held drops the press at once; 0 stands for no day.
    QTRY_COMPARE(month.grid->pressedDay(), 0);
    QTest::mouseMove(month.grid, month.center(5));
    // Coming back and releasing on the same day must not bring the press back to life, so no tap
    // follows.
    QTest::mouseRelease(month.grid, Qt::LeftButton, {}, month.center(5));
    QCOMPARE(taps.size(), 0);
    // At least one exit, since the pointer leaves a cell more than once here and the exact number
    // is not what this test is about.
    QVERIFY(exits.size() >= 1);
}

void TestDesktopMonthGrid::clickOnTheEmptyPartOfALabel() {
    const QDate day(2025, 3, 12);
    Grid month({2025, 3}, {makeEvent("A", day)}, true);
    QSignalSpy events(month.grid, &DesktopMonthGrid::eventTapped);
    QSignalSpy days(month.grid, &DesktopMonthGrid::dayTapped);
    const QRectF label = month.grid->labels().first().rect;
    // The short text leaves most of the box empty; its far end still opens the event.
    const QPoint farEnd(int(label.right() - 2), int(label.center().y()));
    QTest::mouseClick(month.grid, Qt::LeftButton, {}, farEnd);
    QCOMPARE(events.size(), 1);
    // The signal carries the event itself, not just its date or place in a list.
    QCOMPARE(events.first().first().value<EventModel>().title, QStringLiteral("A"));
    // The label takes the click for itself; the day underneath must not be tapped as well.
    QCOMPARE(days.size(), 0);
}

void TestDesktopMonthGrid::tooltipAfterRestingOnALabel_data() {
    QTest::addColumn<EventModel>("event");
    QTest::addColumn<QString>("text");
    // Both ends count: 30 and 31 March, 1 and 2 April make 4 days. A single-day event shows its
    // date instead of a length.
    QTest::newRow("multi-day") << makeEvent("Trip", QDate(2025, 3, 30), QDate(2025, 4, 2), "work",
                                            "#4CAF50")
                               << QStringLiteral("🎉 Trip\n4 days");
    QTest::newRow("single day") << makeEvent("Lunch", QDate(2025, 3, 5), "work", "#4CAF50")
                                << QStringLiteral("🎉 Lunch\nMar 5");
}

void TestDesktopMonthGrid::tooltipAfterRestingOnALabel() {
    QFETCH(EventModel, event);
    Grid month({2025, 3}, {event}, true);
    // A copy, so it stays usable whatever the grid does with its labels later.
    const auto label = month.grid->labels().first();
    QTest::mouseMove(month.grid, label.rect.center().toPoint());
    // Nothing may show right after the move: the pointer has to rest first. The tooltip may not
    // even exist yet, hence the check of the pointer.
    QVERIFY(!month.tooltip() || !month.tooltip()->isVisible());
    // Keeps the event loop running until the delay is over.
    QTRY_VERIFY(month.tooltip() && month.tooltip()->isVisible());
    QTEST(month.tooltip()->text(), "text");
    QCOMPARE(month.tooltip()->fill(), QRgb(0xFF4CAF50));
    // Above the label, 16 pixels from its centre.
    const QPointF labelCenter = month.grid->mapTo(&month.window, label.rect.center().toPoint());
    // The box is given in the window's coordinates, which is why the label's centre was mapped
    // from the grid to the window.
    const QRect box = month.tooltip()->boxGeometry();
    QVERIFY(box.bottom() < labelCenter.y() - 15);
    // One pixel of difference is allowed, because centres are rounded to whole pixels.
    QVERIFY(qAbs(box.center().x() - labelCenter.x()) <= 1);
    // Leaving the label hides it.
    QTest::mouseMove(month.grid, month.center(20));
    // Checked without waiting: showing is delayed, hiding is not.
    QVERIFY(!month.tooltip()->isVisible());
}

void TestDesktopMonthGrid::handCursorOverDaysAndLabels() {
    Grid month({2025, 3}, {makeEvent("A", QDate(2025, 3, 12))}, true);
    QTest::mouseMove(month.grid, month.center(20));
    QTRY_COMPARE(month.grid->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(month.grid, month.grid->labels().first().rect.center().toPoint());
    QTRY_COMPARE(month.grid->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(month.grid->hoveredDay(), 0); // the label lies above the cell
    // The month's title is neither a day nor a label, so the cursor must go back to the arrow.
    QTest::mouseMove(month.grid, month.layout().titleRect().center().toPoint());
    QTRY_COMPARE(month.grid->cursor().shape(), Qt::ArrowCursor);
}

void TestDesktopMonthGrid::monthTitleMarksTheCurrentMonth() {
    Grid march({2025, 3}, {}, true);
    // The clock stands in March 2025 for both grids, so April serves as the counterexample.
    Grid april({2025, 4}, {}, true);
    QVERIFY(march.grid->isCurrentMonth());
    QVERIFY(!april.grid->isCurrentMonth());
    // Looks for a single pixel close to the colour. The title is thin text with soft edges, so no
    // fixed point is sure to lie on a letter.
    const auto hasColour = [](const QImage& image, const QRectF& rect, const QColor& colour) {
        for (int y = int(rect.top()); y < int(rect.bottom()); ++y)
            for (int x = int(rect.left()); x < int(rect.right()); ++x)
                if (near(image.pixelColor(x, y), colour, 8))
                    return true;
        return false;
    };
    const QColor indigo(0x39, 0x49, 0xAB);
    QVERIFY(hasColour(march.image(), march.layout().titleRect(), indigo));
    // The same search must find nothing in April's title, which shows that the colour comes from
    // the current month and not from the title in general.
    QVERIFY(!hasColour(april.image(), april.layout().titleRect(), indigo));
}

// Widgets, fonts and mouse events need a full GUI application.
QTEST_MAIN(TestDesktopMonthGrid)
#include "tst_month_grid.moc"
