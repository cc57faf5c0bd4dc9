/*
 * Checks a date range button, its popup and the month page geometry by clicking days, arrows and
 * buttons in a real window under a fixed clock. makePicker builds the window and a picker with a
 * given range, open shows the popup, and the click helpers then act on whichever popup is on top.
 * The popup edits a working copy: day clicks and quick ranges change it, "Done" reports it through
 * the changed signal, and a click outside drops it. The picker's own range changes only when the
 * host sets it, which one test does by connecting the signal back to the picker.
 */
#include <tests/support/chooser_window.h>
#include <tests/support/top_overlay.h>

#include <app/event_editor/compact_date_range_picker.h>
#include <app/event_editor/date_picker_layout.h>
#include <app/event_editor/date_range_grid.h>
#include <app/event_editor/date_range_popup.h>
#include <app/utils/date_format.h>
#include <tests/support/named_child.h>
#include <tests/support/test_support.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using DateList = QList<QDate>;

namespace {

// Given to the picker in makePicker and used again to work out the expected pixels, so both sides
// change together.
const QColor accent(0x6f, 0x97, 0xb8);

// Centre of a day's cell in the grid, worked out from the page geometry: Sunday-first
// columns, the first row holding the 1st.
QPoint pointOfDay(QDate day) {
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, and % 7 turns Sunday into 0. March 2025
    // starts on a Saturday, 6, so the 31st gets index 6 + 31 - 1 = 36.
    const int index = QDate(day.year(), day.month(), 1).dayOfWeek() % 7 + day.day() - 1;
    // Index 36 is column 1 (36 % 7) in row 5 (36 / 7). Half a pitch more in each direction gives
    // the middle of the cell.
    return {(index % 7) * DatePickerLayout::columnPitch + DatePickerLayout::columnPitch / 2,
            DatePickerLayout::gridTop + (index / 7) * DatePickerLayout::rowPitch +
                DatePickerLayout::rowPitch / 2};
}

// Mixes two colours as painting with that opacity would, ignoring any alpha they carry themselves.
// The accent's red, 111, at 0.15 over white gives 111 * 0.15 + 255 * 0.85, about 233.
QColor over(QColor top, qreal opacity, QColor bottom) {
    return QColor::fromRgbF(top.redF() * opacity + bottom.redF() * (1 - opacity),
                            top.greenF() * opacity + bottom.greenF() * (1 - opacity),
                            top.blueF() * opacity + bottom.blueF() * (1 - opacity));
}

// The limit is inclusive and applies to each channel. The default of 3 covers rounding in the
// blend.
bool near(QColor a, QColor b, int tolerance = 3) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// The popup's parts.
QLabel* promptLabel(const DateRangePopup* popup) {
    // The parts are found by object name, so renaming one in the popup means changing it here too.
    return TestSupport::namedChild<QLabel>(popup, "DateRangePrompt");
}
// Any label but "Today" selects the week button, so a misspelt label in a data row would not be
// noticed here.
QPushButton* quickButton(const DateRangePopup* popup, const QString& label) {
    return TestSupport::namedChild<QPushButton>(
        popup, label == QLatin1String("Today") ? "DateRangeToday" : "DateRangeThisWeek");
}

} // namespace

// The date range button and its popup, driven by clicks on the real widgets.
class TestCompactDateRangePicker : public QObject {
    Q_OBJECT

private:
    ChooserWindow* m_window = nullptr;
    CompactDateRangePicker* m_picker = nullptr;

    // A picker holding the range first..last, placed as the event editor places it.
    void makePicker(QDate first, QDate last) {
        delete m_window;
        m_window = new ChooserWindow;
        m_picker = new CompactDateRangePicker;
        m_picker->setRange(first, last);
        m_picker->setAccentColor(accent);
        // The label is worked out from the picker's dates when the function is called, so it
        // follows later setRange calls. It captures the picker itself and not the test object,
        // whose m_picker is replaced by the next makePicker.
        m_picker->setFormatLabel([picker = m_picker] {
            return formatDate(picker->startDate(), QStringLiteral("MMM d")) +
                   QStringLiteral(" - ") + formatDate(picker->endDate(), QStringLiteral("MMM d"));
        });
        m_window->place(m_picker, QRect(280, 120, 300, 40));
        QVERIFY(m_window->exposed());
    }
    // Looked up afresh at each call and null once the popup has closed. The tests rely on this to
    // tell that it has gone.
    DateRangePopup* popup() const { return TestSupport::topOverlay<DateRangePopup>(m_picker); }
    // Goes through popup(), so it is meant for use while the popup is open. The same holds for
    // doneButton and the click helpers.
    DateRangeGrid* grid() const {
        return TestSupport::namedChild<DateRangeGrid>(popup(), "DateRangeGrid");
    }
    QPushButton* doneButton() const {
        return TestSupport::namedChild<QPushButton>(popup(), "DateRangeDone");
    }
    DateRangePopup* open() {
        m_window->clickCentre(m_picker);
        return popup();
    }
    // The position is worked out from the day's own month, whatever month is on show. The caller
    // has to bring up that month first, or a different day is hit.
    void clickDay(QDate day) { m_window->clickAt(grid(), pointOfDay(day)); }
    // Takes a cell index or one of the arrow targets, as targetRect gives the area for both.
    void clickTarget(int target) {
        m_window->clickAt(grid(), DatePickerLayout::targetRect(target).center());
    }
    QString shownMonth() {
        return formatDate(grid()->layout().month(), QStringLiteral("MMMM yyyy"));
    }

private slots:
    // Runs before each data row, so today is 15 March 2025 unless a test fixes the clock again.
    void init() { TestSupport::fixClock(2025, 3, 15); }
    void cleanup() {
        delete m_window;
        m_window = nullptr;
    }

    // The offset is the number of empty cells before the 1st, and the last cell is that offset
    // plus the days in the month minus 1. February 2024 starts on a Thursday, so the offset is 4
    // and the last cell is 4 + 29 - 1 = 32.
    void pageLayout_data() {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("lastCell");
        // 1 March 2025 is a Saturday: the 31st falls in the sixth row.
        QTest::newRow("starts on Saturday") << QDate(2025, 3, 1) << 6 << 36;
        QTest::newRow("starts on Sunday") << QDate(2015, 2, 1) << 0 << 27;
        QTest::newRow("leap February") << QDate(2024, 2, 1) << 4 << 32;
        QTest::newRow("December") << QDate(2024, 12, 1) << 0 << 30;
    }
    void pageLayout() {
        QFETCH(QDate, month);
        QFETCH(int, offset);
        QFETCH(int, lastCell);
        // Built from the 10th instead of the 1st, so the page has to find the start of the month
        // by itself.
        const DatePickerLayout page(month.addDays(9));
        QCOMPARE(page.month(), month);
        QCOMPARE(page.offset(), offset);
        QCOMPARE(page.dayAt(offset), month);
        QCOMPARE(page.cellOf(month), offset);
        const QDate last = month.addMonths(1).addDays(-1);
        QCOMPARE(page.dayAt(lastCell), last);
        QCOMPARE(page.cellOf(last), lastCell);
        // When the month starts on a Sunday this asks for cell -1, so dayAt has to accept an index
        // below the grid.
        QVERIFY(!page.dayAt(offset - 1).isValid());
        QVERIFY(!page.dayAt(lastCell + 1).isValid());
        // The next month's first day has no cell on this page, even where an empty cell follows
        // the last day.
        QCOMPARE(page.cellOf(last.addDays(1)), DatePickerLayout::noTarget);
        // Empty cells before and after the month take no clicks.
        QCOMPARE(page.targetAt(DatePickerLayout::targetRect(lastCell + 1).center()),
                 DatePickerLayout::noTarget);
        // With offset 0 the first cell holds the 1st and does take clicks, so there is no empty
        // cell to try.
        if (offset > 0)
            QCOMPARE(page.targetAt(DatePickerLayout::targetRect(0).center()),
                     DatePickerLayout::noTarget);
        // Also ties this file's own pointOfDay to the page's hit test, on which clickDay depends
        // in the tests below.
        QCOMPARE(page.targetAt(pointOfDay(last)), lastCell);
    }

    void opensUnderTheButton() {
        makePicker(QDate(2025, 3, 10), QDate(2025, 3, 14));
        DateRangePopup* popup = open();
        QVERIFY(popup);
        const QRect button = m_window->inHost(m_picker);
        const QRect card = m_window->inHost(popup);
        // bottomLeft() is the last pixel inside the button, so the card starts 1 + 4 pixels lower,
        // leaving a gap of 4.
        QCOMPARE(card.topLeft(), button.bottomLeft() + QPoint(0, 1 + 4));
        QCOMPARE(card.width(), 280);
        QCOMPARE(promptLabel(popup)->text(), QStringLiteral("Select start date"));
        QCOMPARE(shownMonth(), QStringLiteral("March 2025"));
        // The popup leaves the keyboard focus where it was.
        QCOMPARE(popup->focusPolicy(), Qt::NoFocus);
        QCOMPARE(TestSupport::namedChild<QPushButton>(popup, "DateRangeDone")->focusPolicy(),
                 Qt::NoFocus);
    }

    // Each row starts from 10 to 14 March and lists the days clicked, then the range that "Done"
    // should report and the prompt shown just before. Clicks alternate between start and end, and
    // the prompt names the one the next click will set.
    void dayClicks_data() {
        QTest::addColumn<DateList>("clicks");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QString>("prompt");
        const QDate d5(2025, 3, 5), d12(2025, 3, 12), d20(2025, 3, 20);
        QTest::newRow("no click keeps the range")
            << DateList{} << QDate(2025, 3, 10) << QDate(2025, 3, 14) << "Select start date";
        // A single click already gives a complete range of one day, so "Done" can be pressed
        // without a second click.
        QTest::newRow("one click: one-day range")
            << DateList{d20} << d20 << d20 << "Select end date";
        QTest::newRow("same day twice") << DateList{d20, d20} << d20 << d20 << "Select start date";
        QTest::newRow("second click after")
            << DateList{d12, d20} << d12 << d20 << "Select start date";
        // The end may be clicked first: 20 and then 12 is put in order as 12 to 20.
        QTest::newRow("second click before")
            << DateList{d20, d12} << d12 << d20 << "Select start date";
        // The 5th and 12th complete a range, so the third click drops it and begins again at the
        // 20th.
        QTest::newRow("third click starts anew")
            << DateList{d5, d12, d20} << d20 << d20 << "Select end date";
        // The 20th starts the second range and the 5th comes before it, so the result is 5 to 20.
        // The 12th from the first range leaves no trace.
        QTest::newRow("fourth click completes the new range")
            << DateList{d5, d12, d20, d5} << d5 << d20 << "Select start date";
    }
    void dayClicks() {
        QFETCH(DateList, clicks);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QString, prompt);
        makePicker(QDate(2025, 3, 10), QDate(2025, 3, 14));
        QSignalSpy changed(m_picker, &CompactDateRangePicker::changed);
        QVERIFY(open());
        for (QDate day : clicks)
            clickDay(day);
        QCOMPARE(promptLabel(popup())->text(), prompt);
        QCOMPARE(changed.count(), 0); // nothing reaches the host before "Done"
        // The picker still has its first range here, since the clicks changed nothing but the
        // popup's copy.
        QCOMPARE(m_picker->startDate(), QDate(2025, 3, 10));

        QTest::mouseClick(doneButton(), Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toDate(), first);
        QCOMPARE(changed[0][1].toDate(), last);
        QVERIFY(!popup());
        QVERIFY(m_window->host().routes().isEmpty());
    }

    void rangeAcrossMonths() {
        makePicker(QDate(2025, 3, 10), QDate(2025, 3, 14));
        QSignalSpy changed(m_picker, &CompactDateRangePicker::changed);
        QVERIFY(open());
        clickDay(QDate(2025, 3, 28));
        // The start picked in March has to survive the change of page, and the April day can be
        // clicked only once April is on show.
        clickTarget(DatePickerLayout::nextTarget);
        QCOMPARE(shownMonth(), QStringLiteral("April 2025"));
        clickDay(QDate(2025, 4, 3));
        QTest::mouseClick(doneButton(), Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toDate(), QDate(2025, 3, 28));
        QCOMPARE(changed[0][1].toDate(), QDate(2025, 4, 3));
    }

    void emptyCellsTakeNoClicks() {
        // March 2025 begins on a Saturday and ends on a Monday of the sixth row.
        makePicker(QDate(2025, 3, 10), QDate(2025, 3, 14));
        QSignalSpy changed(m_picker, &CompactDateRangePicker::changed);
        QVERIFY(open());
        // March 2025 has offset 6, so cell 0 lies before the 1st.
        m_window->clickAt(grid(), DatePickerLayout::targetRect(0).center());
        // Cell 41 is the last of six rows of seven, well past cell 36, which holds the 31st.
        m_window->clickAt(grid(), DatePickerLayout::targetRect(41).center());
        QVERIFY(popup());
        QCOMPARE(promptLabel(popup())->text(), QStringLiteral("Select start date"));
        QCOMPARE(popup()->selection().selectedStartDate(), QDate(2025, 3, 10));
    }

    // Weeks run from Sunday to Saturday, and the popup turns to the month of the range's first
    // day. That is why the week of 1 April, a Tuesday, begins on 30 March and shows March.
    void quickRanges_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QString>("month");
        QTest::newRow("this week on a Sunday")
            << QDate(2025, 3, 16) << "This week" << QDate(2025, 3, 16) << QDate(2025, 3, 22)
            << "March 2025";
        QTest::newRow("this week on a Saturday")
            << QDate(2025, 3, 15) << "This week" << QDate(2025, 3, 9) << QDate(2025, 3, 15)
            << "March 2025";
        QTest::newRow("this week from the month before")
            << QDate(2025, 4, 1) << "This week" << QDate(2025, 3, 30) << QDate(2025, 4, 5)
            << "March 2025";
        // 2 January 2026 is a Friday, so the week starts five days earlier, in the previous year,
        // and the page must go back to December.
        QTest::newRow("this week over New Year")
            << QDate(2026, 1, 2) << "This week" << QDate(2025, 12, 28) << QDate(2026, 1, 3)
            << "December 2025";
        QTest::newRow("today") << QDate(2025, 7, 9) << "Today" << QDate(2025, 7, 9)
                               << QDate(2025, 7, 9) << "July 2025";
    }
    void quickRanges() {
        QFETCH(QDate, today);
        QFETCH(QString, button);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QString, month);
        // Replaces the date set in init. Half an hour before midnight, a date shifted forward by a
        // time zone would come out as tomorrow and fail the row.
        TestSupport::fixClock(today.year(), today.month(), today.day(), 23, 30);
        // The starting range is months away from each row's today, so the month shown afterwards
        // can come only from the quick range.
        makePicker(QDate(2024, 11, 4), QDate(2024, 11, 6));
        QSignalSpy changed(m_picker, &CompactDateRangePicker::changed);
        DateRangePopup* popup = open();
        QVERIFY(popup);
        // A pending first click is dropped by a quick range.
        clickDay(QDate(2024, 11, 20));
        QCOMPARE(promptLabel(popup)->text(), QStringLiteral("Select end date"));
        QTest::mouseClick(quickButton(popup, button), Qt::LeftButton);
        QCOMPARE(promptLabel(popup)->text(), QStringLiteral("Select start date"));
        QCOMPARE(shownMonth(), month);
        // A quick range changes the working copy like a day click does, and it waits for "Done"
        // too.
        QCOMPARE(changed.count(), 0);
        QTest::mouseClick(TestSupport::namedChild<QPushButton>(popup, "DateRangeDone"),
                          Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toDate(), first);
        QCOMPARE(changed[0][1].toDate(), last);
    }

    // The steps column counts clicks on an arrow, with the sign giving the direction. 0 stands for
    // one click forward and one back.
    void monthNavigation_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("steps"); // negative: back
        QTest::addColumn<QString>("month");
        QTest::newRow("back from January") << QDate(2025, 1, 20) << -1 << "December 2024";
        QTest::newRow("forward from December") << QDate(2024, 12, 3) << 1 << "January 2025";
        // Starts on the 31st and passes through shorter months on the way, where carrying the day
        // along could skip a month.
        QTest::newRow("back a year") << QDate(2025, 3, 31) << -12 << "March 2024";
        QTest::newRow("forward and back") << QDate(2025, 5, 1) << 0 << "May 2025";
    }
    void monthNavigation() {
        QFETCH(QDate, start);
        QFETCH(int, steps);
        QFETCH(QString, month);
        makePicker(start, start.addDays(2));
        QSignalSpy changed(m_picker, &CompactDateRangePicker::changed);
        QVERIFY(open());
        if (steps == 0) {
            clickTarget(DatePickerLayout::nextTarget);
            clickTarget(DatePickerLayout::previousTarget);
        }
        // Runs no clicks when steps is 0, since that case has done its two above.
        for (int i = 0; i < qAbs(steps); ++i)
            clickTarget(steps < 0 ? DatePickerLayout::previousTarget
                                  : DatePickerLayout::nextTarget);
        QCOMPARE(shownMonth(), month);
        // Navigation leaves the working copy alone.
        QTest::mouseClick(doneButton(), Qt::LeftButton);
        // "Done" reports even when no day was clicked, and it gives back the range the popup
        // opened with.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toDate(), start);
        QCOMPARE(changed[0][1].toDate(), start.addDays(2));
    }

    void closingOutsideReportsNothing_data() {
        QTest::addColumn<QPoint>("where"); // in the window
        QTest::newRow("far from the popup") << QPoint(800, 550);
        // This point lies inside the picker, which spans x 280 to 579 and y 120 to 159. The click
        // must close the popup without opening it again.
        QTest::newRow("on the covered button") << QPoint(300, 140);
    }
    void closingOutsideReportsNothing() {
        QFETCH(QPoint, where);
        makePicker(QDate(2025, 3, 10), QDate(2025, 3, 14));
        QSignalSpy changed(m_picker, &CompactDateRangePicker::changed);
        QVERIFY(open());
        // Leaves a half-made range and a page two months ahead, so there is something to lose when
        // the popup closes.
        clickDay(QDate(2025, 3, 3));
        clickTarget(DatePickerLayout::nextTarget);
        clickTarget(DatePickerLayout::nextTarget);
        // A click on the card's own padding is not outside.
        m_window->clickAt(popup(), QPoint(4, 4));
        QVERIFY(popup());
        // Aimed at the root by window position instead of at a widget, so what is on top at that
        // point decides who gets it.
        m_window->clickAt(&m_window->root(), where);
        QVERIFY(!popup());
        QVERIFY(m_window->host().routes().isEmpty());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m_picker->startDate(), QDate(2025, 3, 10));

        // The next opening starts again from the host's range.
        DateRangePopup* again = open();
        QVERIFY(again);
        // Neither the page left at May nor the pending 3 March may come back: month, prompt and
        // both ends are checked again.
        QCOMPARE(shownMonth(), QStringLiteral("March 2025"));
        QCOMPARE(promptLabel(again)->text(), QStringLiteral("Select start date"));
        QCOMPARE(again->selection().selectedStartDate(), QDate(2025, 3, 10));
        QCOMPARE(again->selection().selectedEndDate(), QDate(2025, 3, 14));
    }

    void popupGoesWithThePicker() {
        makePicker(QDate(2025, 3, 10), QDate(2025, 3, 14));
        QVERIFY(open());
        // Makes sure that a route exists first, since otherwise the empty list after the deletion
        // would prove nothing.
        QCOMPARE(m_window->host().routes().size(), 1);
        delete m_picker;
        QVERIFY(m_window->host().routes().isEmpty());
    }

    void labelFollowsTheHost() {
        makePicker(QDate(2025, 3, 10), QDate(2025, 3, 14));
        QSignalSpy changed(m_picker, &CompactDateRangePicker::changed);
        // Plays the host's part by handing the reported range straight back. The picker is also
        // the context object, so the connection ends with it.
        connect(m_picker, &CompactDateRangePicker::changed, m_picker,
                [picker = m_picker](QDate first, QDate last) { picker->setRange(first, last); });
        QVERIFY(open());
        clickDay(QDate(2025, 3, 20));
        clickDay(QDate(2025, 3, 21));
        QTest::mouseClick(doneButton(), Qt::LeftButton);
        QCOMPARE(m_picker->startDate(), QDate(2025, 3, 20));
        // The reopened popup starts from the new range.
        QVERIFY(open());
        QCOMPARE(popup()->selection().selectedStartDate(), QDate(2025, 3, 20));
    }

    // What a cell shows, read from the painted page: chosen ends filled with the accent,
    // days in between tinted, today ringed (also inside the range).
    void marksArePainted_data() {
        // The range in this test is 10 to 17 March and init makes the 15th today, so that day
        // shows a tint and a ring together.
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<bool>("ringed");
        QTest::newRow("first day") << QDate(2025, 3, 10) << "accent" << false;
        QTest::newRow("last day") << QDate(2025, 3, 17) << "accent" << false;
        QTest::newRow("inside") << QDate(2025, 3, 12) << "tint" << false;
        QTest::newRow("today inside") << QDate(2025, 3, 15) << "tint" << true;
        QTest::newRow("outside") << QDate(2025, 3, 20) << "none" << false;
    }
    void marksArePainted() {
        QFETCH(QDate, day);
        QFETCH(QString, fill);
        QFETCH(bool, ringed);
        makePicker(QDate(2025, 3, 10), QDate(2025, 3, 17));
        QVERIFY(open());
        // The local name hides the popup() method, hence this-> in the call.
        DateRangePopup* popup = this->popup();
        DateRangeGrid* grid = TestSupport::namedChild<DateRangeGrid>(popup, "DateRangeGrid");
        // Grabs the whole popup and not just the grid, so days without a fill are seen against the
        // card's white background.
        const QImage page = popup->grab().toImage();
        const qreal scale = page.devicePixelRatio();
        // The cell comes from the page on show: 10 March is 6 + 10 - 1 = 15.
        const QRect cell = DatePickerLayout::cellRect(grid->layout().cellOf(day));
        // Cells are in the grid's coordinates but the image is of the popup, so a point is mapped
        // to the popup first and then scaled to device pixels.
        auto pixel = [&](int x, int y) {
            const QPoint p = grid->mapTo(popup, QPoint(x, y));
            return page.pixelColor(int(p.x() * scale), int(p.y() * scale));
        };
        // Four pixels in at mid-height is inside the fill but away from the outer edge, where the
        // ring is read.
        const QColor inside = pixel(cell.left() + 4, cell.center().y());
        const QColor white(Qt::white);
        const QColor expected = fill == QLatin1String("accent") ? accent
                                : fill == QLatin1String("tint") ? over(accent, 0.15, white)
                                                                : white;
        QVERIFY2(near(inside, expected), qPrintable(inside.name() + " vs " + expected.name()));
        const QColor edge = pixel(cell.left(), cell.center().y());
        // The ring is the accent at half strength over the cell's fill. For today on the tint that
        // is about (172, 195, 214).
        const QColor ring = over(accent, 0.5, expected);
        // On an accent-filled day the blend is the accent itself, so an unringed result there
        // means the fill does not reach the cell's leftmost pixels at full strength. The tolerance
        // of 12 leaves room for a smoothed ring.
        QCOMPARE(near(edge, ring, 12), ringed);
    }
};

QTEST_MAIN(TestCompactDateRangePicker)
#include "tst_compact_date_range_picker.moc"
