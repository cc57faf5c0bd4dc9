#include "year_calendar.h"

#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/settings_provider.h>
#include <app/ui/cached_scroll_bar_style.h>
#include <app/ui/held_key_filter.h>
#include <app/ui/snackbar_helper.h>
#include <app/ui/style/theme.h>
#include <app/utils/clock.h>
#include <app/year_view/go_to_date_field.h>
#include <app/year_view/month_grid.h>
#include <app/year_view/month_grid_accessible.h>
#include <app/year_view/selection_hint_bar.h>
#include <app/year_view/today_button.h>
#include <app/year_view/year_months_column.h>
#include <app/year_view/year_view_style.h>

#include <QEasingCurve>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using Scrolling = YearViewStyle::Scrolling;
using Overlays = YearViewStyle::Overlays;

DesktopYearCalendar::DesktopYearCalendar(EventsProvider& events, CalendarsProvider& calendars,
                                         SettingsProvider& settings, int year, QWidget* parent)
    : QWidget(parent)
    , m_events(events)
    , m_calendars(calendars)
    , m_settings(settings)
    , m_year(year)
    , m_scrollArea(new QScrollArea(this))
    , m_column(new YearMonthsColumn(m_inputs))
    , m_hintBar(new SelectionHintBar(this))
    , m_todayButton(new TodayButton(this))
    , m_goToDate(new GoToDateField(this)) {
    setObjectName(QStringLiteral("DesktopYearCalendar"));
    setFocusPolicy(Qt::StrongFocus);
    // Holding a key acts once: its repeats reach neither this view nor the screen.
    new HeldKeyFilter(this);

    m_scrollArea->setObjectName(QStringLiteral("YearScrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    auto* barStyle = new CachedScrollBarStyle;
    barStyle->setParent(m_scrollArea->verticalScrollBar());
    m_scrollArea->verticalScrollBar()->setStyle(barStyle);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setWidget(m_column);
    m_scrollArea->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);
    m_todayButton->hide();

    connect(m_column, &YearMonthsColumn::dayTapped, this, &DesktopYearCalendar::handleDayTap);
    connect(m_column, &YearMonthsColumn::dayHovered, this, &DesktopYearCalendar::handleDayHover);
    connect(m_column, &YearMonthsColumn::dayHoverExited, this,
            &DesktopYearCalendar::handleDayHoverExit);
    connect(m_column, &YearMonthsColumn::eventTapped, this, &DesktopYearCalendar::handleEventTap);
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &DesktopYearCalendar::onScroll);
    connect(m_hintBar, &SelectionHintBar::cancelClicked, this,
            &DesktopYearCalendar::cancelSelection);
    connect(m_todayButton, &TodayButton::clicked, this, &DesktopYearCalendar::scrollToCurrentMonth);
    connect(m_goToDate, &GoToDateField::dateChosen, this, &DesktopYearCalendar::goToDate);
    connect(&m_events, &EventsProvider::changed, this, &DesktopYearCalendar::scheduleRebuild);
    connect(&m_calendars, &CalendarsProvider::changed, this,
            &DesktopYearCalendar::scheduleGridsRefresh);
    connect(&m_settings, &SettingsProvider::changed, this,
            &DesktopYearCalendar::scheduleGridsRefresh);
    connect(&Clock::instance(), &Clock::dayChanged, this, &DesktopYearCalendar::onDayChanged);

    initializeMonths();
    rebuild();
}

DesktopYearCalendar::~DesktopYearCalendar() {
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    m_scrollArea->viewport()->removeEventFilter(this);
}

DesktopMonthGrid* DesktopYearCalendar::gridFor(MonthData month) const {
    return m_column->gridFor(month);
}

QDate DesktopYearCalendar::focusedDate() {
    if (!m_focusedDate)
        m_focusedDate = todayDate();
    return *m_focusedDate;
}

QDate DesktopYearCalendar::todayDate() {
    return Clock::today();
}

int DesktopYearCalendar::columns() const {
    return YearColumnLayout::columnsFor(width());
}

void DesktopYearCalendar::initializeMonths() {
    m_months = MonthData::twoYearsAround(todayDate());
}

void DesktopYearCalendar::onDayChanged() {
    // An unmoved focus means "today"; today's circle and the greyed past days move on.
    if (!m_showFocus)
        m_focusedDate.reset();
    scheduleGridsRefresh();
}

// Building --------------------------------------------------------------------------------

void DesktopYearCalendar::scheduleRebuild() {
    m_rebuild.request();
}

void DesktopYearCalendar::scheduleGridsRefresh() {
    m_gridsStale = true;
    scheduleRebuild();
}

void DesktopYearCalendar::rebuild() {
    m_rebuild.cancel();
    ++m_rebuildCount;
    const bool rowsChange = m_inputs.weekStartsOnMonday != m_settings.weekStartsOnMonday() ||
                            m_inputs.proportions.weekNumbers != m_settings.showWeekNumbers();
    m_inputs.weekStartsOnMonday = m_settings.weekStartsOnMonday();
    m_inputs.proportions.weekNumbers = m_settings.showWeekNumbers();
    m_inputs.colors = EventColors(m_calendars.calendars());
    // The store holds the events of the loaded months (and more around them) only.
    if (!m_months.isEmpty())
        m_events.setShownDays(m_months.first().firstDay(), m_months.last().lastDay());
    const std::optional<QList<EventsByDate::Days>> changedDays = updateIndex();
    // Another week start gives some months a week row more or less; week numbers make the
    // days narrower, and so every month lower.
    if (rowsChange)
        relayoutKeepingTopMonth();
    else
        m_column->setMonths(m_months, m_year, columns(), m_scrollArea->viewport()->width());
    if (std::exchange(m_gridsStale, false) || !changedDays)
        m_column->refreshGrids();
    else
        m_column->refreshDays(*changedDays);
    refreshSelection();
}

std::optional<QList<EventsByDate::Days>> DesktopYearCalendar::updateIndex() {
    EventsByDate& index = m_inputs.eventsByDate;
    if (m_months.isEmpty()) {
        index = EventsByDate();
        return std::nullopt;
    }
    // Only the loaded months are indexed: a long event costs only the days shown.
    const QDate first = m_months.first().firstDay();
    const QDate last = m_months.last().lastDay();
    if (auto changed = patchIndex(first, last))
        return changed;
    index = EventsByDate(m_events.heldEvents(), m_events.selectedCalendarIds(), first, last);
    ++m_indexBuildCount;
    return std::nullopt;
}

std::optional<QList<EventsByDate::Days>> DesktopYearCalendar::patchIndex(const QDate& first,
                                                                         const QDate& last) {
    // Months loaded by a scroll step and a toggled calendar cost their own days and events,
    // never all events. The selection goes before the list, so that a deleted calendar's
    // events, deselected by then, leave for free when the list without them arrives.
    EventsByDate& index = m_inputs.eventsByDate;
    std::optional<QList<EventsByDate::Days>> changed = index.extend(first, last);
    if (!changed)
        return std::nullopt;
    *changed += index.select(m_events.selectedCalendarIds());
    const std::optional<QList<EventsByDate::Days>> patched = index.patch(m_events.heldEvents());
    if (!patched)
        return std::nullopt;
    return *changed + *patched;
}

namespace {

// The days in one set and not the other: their cells turn selected or plain.
QSet<QDate> symmetricDifference(const QSet<QDate>& before, const QSet<QDate>& after) {
    QSet<QDate> changed;
    for (const QDate& day : before)
        if (!after.contains(day))
            changed.insert(day);
    for (const QDate& day : after)
        if (!before.contains(day))
            changed.insert(day);
    return changed;
}

void addIfMoved(QSet<QDate>& days, const std::optional<QDate>& before,
                const std::optional<QDate>& after) {
    if (before == after)
        return;
    if (before)
        days.insert(*before);
    if (after)
        days.insert(*after);
}

} // namespace

void DesktopYearCalendar::refreshSelection() {
    m_selectionRefresh.cancel();
    // A mouse move while picking a range changes a few cells: repaint those, not every grid.
    const QSet<QDate> oldShown = std::exchange(m_inputs.shownDates, m_selection.shownDates());
    const auto oldStart = std::exchange(m_inputs.selectionStart, m_selection.selectionStart());
    const bool oldSelecting = std::exchange(m_inputs.isSelecting, m_selection.isSelecting());
    const auto oldFocus = std::exchange(
        m_inputs.focusedDate, m_showFocus ? std::optional<QDate>(focusedDate()) : std::nullopt);
    QSet<QDate> changed = symmetricDifference(oldShown, m_inputs.shownDates);
    addIfMoved(changed, oldStart, m_inputs.selectionStart);
    addIfMoved(changed, oldFocus, m_inputs.focusedDate);
    m_column->updateDays(changed, oldSelecting != m_inputs.isSelecting);
    if (m_selection.isSelecting())
        m_hintBar->setDays(m_inputs.shownDates);
    placeOverlays();
    YearViewAccessibility::announceChanges(*this);
}

void DesktopYearCalendar::placeOverlays() {
    // Both float over the month column; their boxes keep 24 pixels from the view's edges,
    // with room for their shadows around them.
    // Each is placed before it shows: shown first, it would paint over the months where it
    // stood before.
    const bool selecting = m_selection.isSelecting();
    const bool showHint = selecting && m_hintBar->hasDays();
    if (showHint) {
        const QSize size = m_hintBar->sizeHint();
        const int margin = SelectionHintBar::shadowMargin;
        m_hintBar->setGeometry((width() - size.width()) / 2,
                               height() - Overlays::bottomGap + margin - size.height(),
                               size.width(), size.height());
        m_hintBar->raise();
    }
    m_hintBar->setVisible(showHint);
    m_todayButton->setArrowDown(m_currentMonthBelow);
    const bool showToday = m_showTodayButton && !selecting;
    if (showToday) {
        const QSize size = m_todayButton->sizeHint();
        const int margin = TodayButton::shadowMargin;
        QRect box(width() - Overlays::rightGap + margin - size.width(),
                  height() - Overlays::bottomGap + margin - size.height(), size.width(),
                  size.height());
        // A notice at the window's bottom would lie over it: the button rises above it.
        const QRect card = box.marginsRemoved(QMargins(margin, margin, margin, margin));
        const QRect notice = noticeRect();
        if (card.intersects(notice.marginsAdded(QMargins(0, Overlays::noticeGap, 0, 0))))
            box.moveBottom(notice.top() - Overlays::noticeGap - 1 + margin);
        m_todayButton->setGeometry(box);
        m_todayButton->raise();
    }
    m_todayButton->setVisible(showToday);
}

QRect DesktopYearCalendar::noticeRect() const {
    if (!m_notices)
        return {};
    const QRect notice = m_notices->currentGeometry();
    return notice.isEmpty() ? QRect() : QRect(mapFrom(window(), notice.topLeft()), notice.size());
}

void DesktopYearCalendar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

bool DesktopYearCalendar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scrollArea->viewport() && event->type() == QEvent::Resize)
        relayoutKeepingTopMonth();
    return QWidget::eventFilter(watched, event);
}

const DesktopMonthGrid* DesktopYearCalendar::topGrid() const {
    const int offset = m_scrollArea->verticalScrollBar()->value();
    for (const MonthData& month : std::as_const(m_months)) {
        const DesktopMonthGrid* grid = gridFor(month);
        if (grid && grid->geometry().bottom() >= offset)
            return grid;
    }
    return nullptr;
}

int DesktopYearCalendar::yearInView() const {
    const DesktopMonthGrid* top = topGrid();
    return top ? top->month().year : Clock::today().year();
}

void DesktopYearCalendar::relayoutKeepingTopMonth() {
    // A new width or week start changes rows' heights: keep the month at the top where it was, as
    // far into it as before, instead of keeping a pixel offset that now means another month.
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    const int offset = bar->value();
    // While nobody has scrolled since the last relayout, keep the month it kept: a row of
    // another width may start earlier, and its first month would drift up on every change.
    const std::optional<TopMonth> top =
        m_topMonth && m_topMonth->offset == offset ? m_topMonth : topMonthAt(offset);
    m_column->setMonths(m_months, m_year, columns(), m_scrollArea->viewport()->width());
    const DesktopMonthGrid* grid = top ? gridFor(top->month) : nullptr;
    if (!grid || offset <= 0) {
        m_topMonth.reset();
        return;
    }
    bar->setValue(grid->y() + qRound(top->into * grid->height()));
    m_topMonth = TopMonth{top->month, top->into, bar->value()};
}

std::optional<DesktopYearCalendar::TopMonth> DesktopYearCalendar::topMonthAt(int offset) const {
    for (const MonthData& month : std::as_const(m_months)) {
        const DesktopMonthGrid* grid = gridFor(month);
        if (grid && grid->geometry().bottom() >= offset)
            return TopMonth{month, qreal(offset - grid->y()) / qMax(1, grid->height()), offset};
    }
    return std::nullopt;
}

// Scrolling and the month list -------------------------------------------------------------

void DesktopYearCalendar::onScroll(int offset) {
    m_column->releaseFramesAwayFrom(QRect(QPoint(0, offset), m_scrollArea->viewport()->size()));
    const bool show = offset > Scrolling::showTodayAbove || offset < Scrolling::showTodayBelow;
    const bool below = estimateCurrentMonthBelow(offset);
    if (show != m_showTodayButton || below != m_currentMonthBelow) {
        m_showTodayButton = show;
        m_currentMonthBelow = below;
        placeOverlays();
    }
    if (m_isLoadingMonths || m_isJumpingToToday)
        return;
    // A step that reaches an end before the months ahead were prefetched loads them itself.
    if (nearEnd(offset, 0))
        loadMoreMonths();
    if (nearStart(offset, 0))
        loadPreviousMonths();
    const int screen = m_scrollArea->viewport()->height();
    if (!m_isPlacing && (nearEnd(offset, screen) || nearStart(offset, screen)))
        m_prefetch.request();
}

bool DesktopYearCalendar::nearEnd(int offset, int margin) const {
    const int maximum = m_scrollArea->verticalScrollBar()->maximum();
    return offset >= maximum - Scrolling::loadMoreWithin - margin;
}

bool DesktopYearCalendar::nearStart(int offset, int margin) const {
    return offset > Scrolling::loadPreviousAfter && offset <= Scrolling::loadPreviousUpTo + margin;
}

void DesktopYearCalendar::prefetchMonths() {
    if (m_isLoadingMonths || m_isJumpingToToday)
        return;
    // The view may have moved since the request: the months are loaded only if still near.
    const int screen = m_scrollArea->viewport()->height();
    if (nearEnd(m_scrollArea->verticalScrollBar()->value(), screen))
        loadMoreMonths();
    else if (nearStart(m_scrollArea->verticalScrollBar()->value(), screen))
        loadPreviousMonths();
}

bool DesktopYearCalendar::estimateCurrentMonthBelow(int offset) const {
    if (m_months.isEmpty())
        return false;
    const MonthData current = MonthData::of(todayDate());
    const qsizetype index = m_months.indexOf(current);
    if (index < 0)
        return m_months.first().firstDay() < current.firstDay();
    // A rough guess from the window's width, as the arrow only needs the direction.
    const int available = window()->width() - Scrolling::estimateSidePanels;
    const int columns = YearColumnLayout::columnsFor(available);
    const int rowHeight =
        columns == 2 ? Scrolling::estimateRowTwoColumns : Scrolling::estimateRowThreeColumns;
    return offset / rowHeight < index / columns;
}

void DesktopYearCalendar::loadMoreMonths() {
    if (m_isLoadingMonths)
        return;
    m_isLoadingMonths = true;
    m_months += m_months.last().following(Scrolling::monthsPerLoad);
    m_isLoadingMonths = false;
    rebuild();
}

void DesktopYearCalendar::loadPreviousMonths() {
    if (m_isLoadingMonths)
        return;
    m_isLoadingMonths = true;
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    const int oldMaximum = bar->maximum();
    const int oldOffset = bar->value();
    m_months = m_months.first().preceding(Scrolling::monthsPerLoad) + m_months;
    rebuild();
    // Keep the months on screen where they were: move by as much as the column grew.
    const int growth = bar->maximum() - oldMaximum;
    bar->setValue(oldOffset + growth);
    if (m_scrollAnimation) {
        m_scrollAnimation->setStartValue(m_scrollAnimation->startValue().toInt() + growth);
        m_scrollAnimation->setEndValue(m_scrollAnimation->endValue().toInt() + growth);
    }
    m_isLoadingMonths = false;
}

int DesktopYearCalendar::currentMonthTop() const {
    const DesktopMonthGrid* grid = gridFor(MonthData::of(todayDate()));
    return grid ? grid->y() : -1;
}

int DesktopYearCalendar::reachableCurrentMonthTop() {
    // Near the end of the list (in December, say) the current month could not reach the
    // top of the viewport: add the months that scrolling down there would load anyway.
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    for (int load = 0; load < Scrolling::maxLoadsToReachToday; ++load) {
        const int top = currentMonthTop();
        if (top < 0 || top <= bar->maximum())
            return top;
        loadMoreMonths();
    }
    return currentMonthTop();
}

void DesktopYearCalendar::afterFrames(int frames, std::function<void()> step) {
    if (frames <= 0) {
        step();
        return;
    }
    // Posted to this view: dropped when it is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, frames, step = std::move(step)] { afterFrames(frames - 1, step); },
        Qt::QueuedConnection);
}

void DesktopYearCalendar::scrollToCurrentMonthInitial() {
    afterFrames(Scrolling::deferredFrames, [this] {
        const int top = reachableCurrentMonthTop();
        if (top >= 0) {
            QScrollBar* bar = m_scrollArea->verticalScrollBar();
            m_isPlacing = true;
            bar->setValue(qMin(top, bar->maximum()));
            m_isPlacing = false;
        }
    });
}

void DesktopYearCalendar::scrollToCurrentMonth() {
    m_isJumpingToToday = true;
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    initializeMonths();
    rebuild();
    m_showTodayButton = false;
    m_currentMonthBelow = false;
    placeOverlays();
    afterFrames(Scrolling::deferredFrames, [this] {
        const int top = reachableCurrentMonthTop();
        if (top >= 0) {
            QScrollBar* bar = m_scrollArea->verticalScrollBar();
            auto* animation = new QPropertyAnimation(bar, "value", this);
            animation->setDuration(Scrolling::todayAnimationMs);
            QEasingCurve easeOut(QEasingCurve::BezierSpline);
            easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
            animation->setEasingCurve(easeOut);
            animation->setStartValue(bar->value());
            animation->setEndValue(qMin(top, bar->maximum()));
            m_scrollAnimation = animation;
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
        m_isJumpingToToday = false;
    });
}

void DesktopYearCalendar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_notices = NoticeQueue::of(this);
    connect(m_notices, &NoticeQueue::currentChanged, this, &DesktopYearCalendar::placeOverlays);
    setFocus(Qt::OtherFocusReason);
    scrollToCurrentMonthInitial();
}

// Selection --------------------------------------------------------------------------------

void DesktopYearCalendar::callLater(std::function<void()> call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void DesktopYearCalendar::handleDayTap(const QDate& date) {
    setFocus(Qt::MouseFocusReason);
    if (const auto range = m_selection.tap(date))
        completeSelection(range->first, range->last);
    else
        refreshSelection();
}

void DesktopYearCalendar::handleDayHover(const QDate& date) {
    if (m_selection.hover(date))
        refreshSelection();
}

void DesktopYearCalendar::handleDayHoverExit() {
    // A move to the next day leaves this one first: both show at once, so that the days
    // between the range's start and the pointer are not repainted on every move.
    if (m_selection.hoverExit())
        m_selectionRefresh.request();
}

void DesktopYearCalendar::handleEventTap(const EventModel& event) {
    cancelSelection();
    callLater([this, event] { emit eventTapped(event); });
}

void DesktopYearCalendar::completeSelection(const QDate& first, const QDate& last) {
    callLater([this, first, last] { emit dateRangeSelected(first, last); });
    cancelSelection();
}

void DesktopYearCalendar::cancelSelection() {
    m_selection.cancel();
    refreshSelection();
}

void DesktopYearCalendar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        cancelSelection();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Keyboard ---------------------------------------------------------------------------------

void DesktopYearCalendar::keyPressEvent(QKeyEvent* event) {
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    if (control && event->key() == Qt::Key_Home) {
        jumpFocusToToday();
    } else if (control && event->key() == Qt::Key_G) {
        m_goToDate->open(this);
    } else {
        switch (event->key()) {
        case Qt::Key_Escape:
            cancelSelection();
            break;
        case Qt::Key_Left:
            moveFocus(-1);
            break;
        case Qt::Key_Right:
            moveFocus(1);
            break;
        case Qt::Key_Up:
            moveFocus(-7);
            break;
        case Qt::Key_Down:
            moveFocus(7);
            break;
        case Qt::Key_T:
            jumpFocusToToday();
            break;
        case Qt::Key_N:
            newOnFocused();
            break;
        case Qt::Key_Return:
            activateFocused();
            break;
        case Qt::Key_PageUp:
            pageRows(-1);
            break;
        case Qt::Key_PageDown:
            pageRows(1);
            break;
        default:
            event->ignore(); // the calendar screen's keys
            return;
        }
    }
    event->accept();
}

void DesktopYearCalendar::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // After Qt has told assistive tools that the view itself took the focus.
    QMetaObject::invokeMethod(
        this, [this] { YearViewAccessibility::announceFocusedDay(*this); }, Qt::QueuedConnection);
}

void DesktopYearCalendar::moveFocus(int days) {
    m_focusedDate = focusedDate().addDays(days);
    m_showFocus = true;
    refreshSelection();
}

void DesktopYearCalendar::jumpFocusToToday() {
    m_focusedDate = todayDate();
    m_showFocus = true;
    refreshSelection();
    scrollToCurrentMonth();
}

void DesktopYearCalendar::pageRows(int rows) {
    const MonthData from = MonthData::of(focusedDate());
    // The row to go to may not be loaded yet: load towards it, as scrolling there would.
    for (int load = 0; load < Scrolling::maxLoadsToReachToday; ++load) {
        if (m_column->columnLayout().monthRowsAway(from, rows))
            break;
        if (rows < 0 || from.firstDay() < m_months.first().firstDay())
            loadPreviousMonths();
        else
            loadMoreMonths();
    }
    const YearColumnLayout& layout = m_column->columnLayout();
    const std::optional<YearColumnLayout::Month> to = layout.monthRowsAway(from, rows);
    if (!to)
        return;
    const QDate day = focusedDate();
    m_focusedDate =
        QDate(to->month.year, to->month.month, qMin(day.day(), to->month.lastDay().day()));
    m_showFocus = true;
    refreshSelection();

    // The view moves by the rows, unless that would leave the focused row out of sight.
    const qreal origin = m_column->origin().y();
    const qreal offset = m_scrollArea->verticalScrollBar()->value() - origin;
    const int topRow = layout.rowAt(offset) + rows;
    const qreal top = layout.rowTop(topRow);
    const bool seen = top >= 0 && to->row >= topRow &&
                      to->rect.bottom() <= top + m_scrollArea->viewport()->height();
    const int shownRow = seen ? topRow : to->row;
    for (const YearColumnLayout::Month& placed : layout.months)
        if (placed.row == shownRow) {
            scrollToRowOf(placed.month);
            return;
        }
}

int DesktopYearCalendar::rowTopInView(MonthData month) const {
    const YearColumnLayout& layout = m_column->columnLayout();
    const std::optional<YearColumnLayout::Month> placed = layout.monthRowsAway(month, 0);
    if (!placed)
        return -1;
    return qRound(m_column->origin().y() + layout.rowTop(placed->row));
}

void DesktopYearCalendar::scrollToRowOf(MonthData month) {
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    for (int load = 0; load < Scrolling::maxLoadsToReachToday; ++load) {
        const int top = rowTopInView(month);
        if (top < 0 || top <= bar->maximum())
            break;
        loadMoreMonths();
    }
    const int top = rowTopInView(month);
    if (top >= 0)
        bar->setValue(qMin(top, bar->maximum()));
}

void DesktopYearCalendar::goToDate(const QDate& day) {
    if (!m_months.contains(MonthData::of(day))) {
        m_months = MonthData::twoYearsAround(day);
        rebuild();
    }
    m_focusedDate = day;
    m_showFocus = true;
    refreshSelection();
    scrollToRowOf(MonthData::of(day));
    setFocus(Qt::OtherFocusReason);
}

void DesktopYearCalendar::newOnFocused() {
    const QDate day = focusedDate();
    callLater([this, day] { emit dateRangeSelected(day, day); });
}

void DesktopYearCalendar::activateFocused() {
    const QDate day = focusedDate();
    // The day's first shown event, as its cell lists them.
    const EventsByDate::DayEvents events = m_inputs.eventsByDate.on(day);
    if (!events.empty()) {
        const EventModel event = *events.front()->model;
        callLater([this, event] { emit eventTapped(event); });
        return;
    }
    callLater([this, day] { emit dateRangeSelected(day, day); });
}
