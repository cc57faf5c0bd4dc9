/*
 * Draws one month of the year view and turns pointer movement into hover, tap and tooltip.
 * Painting goes through a kept picture, `m_frame`, of which only the parts in `m_stale` that are
 * being shown are redrawn; paper and other non-raster targets are drawn directly. The event labels
 * are built on first need by labels(), and painting, hit testing and the tooltip share that list.
 * Hovered and pressed labels are indices into it, so after a change of the inputs refresh() must
 * run to drop the list and the indices together.
 */
#include "month_grid.h"

#include <app/ui/style/theme.h>
#include <app/utils/clock.h>
#include <app/utils/date_format.h>
#include <app/year_view/event_label_tooltip.h>
#include <app/year_view/year_view_style.h>

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

using GridStyle = YearViewStyle::MonthGrid;

// The layout starts at width 0 and gets its real geometry from resizeEvent() or refresh().
DesktopMonthGrid::DesktopMonthGrid(MonthData month, const MonthGridInputs& inputs, QWidget* parent)
    : QWidget(parent)
    , m_month(month)
    , m_inputs(inputs)
    , m_layout(month, inputs.weekStartsOnMonday, 0, inputs.proportions) {
    setObjectName(QStringLiteral("DesktopMonthGrid"));
    // Moves must arrive with no button held, or hovering would go unnoticed.
    setMouseTracking(true);
    // The grid fills its own background, so nothing behind it is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_tooltipTimer.setSingleShot(true);
    m_tooltipTimer.setInterval(YearViewStyle::Label::tooltipDelayMs);
    connect(&m_tooltipTimer, &QTimer::timeout, this, &DesktopMonthGrid::showTooltip);
}

DesktopMonthGrid::~DesktopMonthGrid() {
    // The tooltip is created on the window, not on this grid, so it has to be removed here.
    delete m_tooltip;
}

bool DesktopMonthGrid::isCurrentMonth() const {
    return m_inputs.marksToday && MonthData::of(Clock::today()) == m_month;
}

DesktopDayCell DesktopMonthGrid::dayCell(int day) const {
    return dayCell(day, Clock::today());
}

// `today` is passed in so that one paint reads the clock once and all its cells agree, even around
// midnight.
DesktopDayCell DesktopMonthGrid::dayCell(int day, const QDate& today) const {
    DesktopDayCell cell;
    cell.date = m_layout.date(day);
    cell.day = day;
    cell.cellSize = m_layout.cellSize();
    // Without `marksToday` a cell is neither today nor past, whatever its date.
    cell.isToday = m_inputs.marksToday && cell.date == today;
    cell.isPast = m_inputs.marksToday && cell.date < today;
    cell.isWeekend = m_layout.isWeekendColumn(m_layout.column(day));
    cell.isSelected = m_inputs.shownDates.contains(cell.date);
    cell.isSelectionStart = m_inputs.selectionStart == cell.date;
    cell.isSelecting = m_inputs.isSelecting;
    cell.isFocused = m_inputs.focusedDate == cell.date;
    cell.isHovered = m_hovered.day == day;
    cell.isPressed = m_pressed.day == day;
    cell.events = m_inputs.eventsByDate.on(cell.date);
    return cell;
}

// Built once and kept until refresh() or a resize drops it; a returned reference lasts no longer
// than that. Labels are added by ascending day, and this order decides which one lies on top.
const QList<EventLabelOverlay::Label>& DesktopMonthGrid::labels() const {
    if (m_labels)
        return *m_labels;
    QList<EventLabelOverlay::Label> labels;
    for (int day = 1; day <= m_layout.daysInMonth(); ++day) {
        const QDate date = m_layout.date(day);
        const auto events = m_inputs.eventsByDate.on(date);
        if (events.empty())
            continue;
        labels += EventLabelOverlay::buildLabelOverlay(
            date, events, m_layout.isLastColumn(day), m_layout.cellSize(), m_layout.labelTextSize(),
            m_layout.labelHeight(), m_layout.labelAnchor(day), m_layout.gridRight(),
            m_inputs.colors, m_inputs.cache);
    }
    m_labels = std::move(labels);
    return *m_labels;
}

// Brings the grid in line with changed inputs. The layout is rebuilt too, since the week's start
// or the proportions may differ. The hovered day is kept, so the cell under a resting pointer
// stays highlighted, while a label is found again at the next mouse move.
void DesktopMonthGrid::refresh() {
    m_layout = MonthGridLayout(m_month, m_inputs.weekStartsOnMonday, width(), m_inputs.proportions);
    // Labels and their indices belong to the old events: forget the pointer's label.
    m_labels.reset();
    m_hovered.label = -1;
    m_pressed.label = -1;
    hideTooltip();
    invalidate(rect());
}

void DesktopMonthGrid::resizeEvent(QResizeEvent*) {
    m_layout = MonthGridLayout(m_month, m_inputs.weekStartsOnMonday, width(), m_inputs.proportions);
    m_labels.reset();
    // Qt repaints a resized widget by itself, so marking the frame is enough.
    m_stale = rect();
}

// Painting ------------------------------------------------------------------------------

void DesktopMonthGrid::invalidate(const QRect& rect) {
    // Both steps are needed: update() alone would show the old picture again, and a stale mark
    // alone would wait for some other paint.
    m_stale += rect;
    update(rect);
}

// Gives the picture's memory back. The next paint finds no frame and makes a new one, so nothing
// else needs to be restored.
void DesktopMonthGrid::releaseFrame() {
    m_frame = QPixmap();
    m_stale = rect();
}

void DesktopMonthGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    // A printed page gets the grid itself, drawn as shapes and text on the paper.
    if (m_inputs.onPaper || painter.paintEngine()->type() != QPaintEngine::Raster) {
        // On paper the page itself is the background; other targets need the fill, because the
        // widget declares itself opaque.
        if (!m_inputs.onPaper)
            painter.fillRect(dirty, QColor::fromRgba(Theme::palette().surface));
        paintForeground(painter, dirty);
        return;
    }
    paintFrame(event->region());
    const qreal ratio = m_frame.devicePixelRatio();
    // The source rectangle is in the frame's device pixels: at ratio 2, a dirty area at (10, 20)
    // of 100 by 50 is read from (20, 40) at 200 by 100.
    painter.drawPixmap(dirty, m_frame,
                       QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
}

void DesktopMonthGrid::paintFrame(const QRegion& region) {
    const qreal ratio = devicePixelRatioF();
    // A first paint, a move to a screen of another scale or a new size calls for a new pixmap. Its
    // content is undefined, so all of it becomes stale.
    if (m_frame.isNull() || m_frame.devicePixelRatio() != ratio ||
        m_frame.deviceIndependentSize() != QSizeF(size())) {
        m_frame = QPixmap(size() * ratio);
        m_frame.setDevicePixelRatio(ratio);
        m_stale = rect();
    }
    // Only what is shown now: a grid entering the view costs the part that entered.
    const QRegion now = m_stale & region;
    if (now.isEmpty())
        return;
    // What is stale but not shown stays marked: if only the top 100 of 300 rows are visible, the
    // other 200 wait until they are scrolled in.
    m_stale -= now;
    QPainter painter(&m_frame);
    // Cells and labels that only touch the area are drawn whole; the clip keeps them from being
    // painted a second time over finished pixels next to it.
    painter.setClipRegion(now);
    paintContent(painter, now.boundingRect());
}

void DesktopMonthGrid::paintContent(QPainter& painter, const QRect& dirty) const {
    painter.fillRect(dirty, QColor::fromRgba(Theme::palette().surface));
    paintForeground(painter, dirty);
}

// The order matters: labels go last because they lie over the cells.
void DesktopMonthGrid::paintForeground(QPainter& painter, const QRect& dirty) const {
    paintHeader(painter, dirty);
    paintWeekNumbers(painter, dirty);
    paintCells(painter, dirty);
    paintLabels(painter, dirty);
}

void DesktopMonthGrid::paintWeekNumbers(QPainter& painter, const QRect& dirty) const {
    if (!m_layout.showsWeekNumbers())
        return;
    GridPaintCache& cache = m_inputs.cache;
    const QFont& font = cache.font(GridStyle::weekNumberTextSize, QFont::Medium);
    painter.setFont(font);
    // The weekday letters' colour: both are the grid's secondary text.
    painter.setPen(QColor::fromRgba(Theme::palette().textMuted));
    for (int row = 0; row < m_layout.rowCount(); ++row) {
        const QRectF slot = m_layout.weekNumberRect(row);
        // toAlignedRect() rounds outwards, so a slot from 10.4 to 20.6 is tested as 10 to 21 and
        // no partly covered pixel is missed.
        if (!dirty.intersects(slot.toAlignedRect()))
            continue;
        const QStaticText text = cache.text(QString::number(m_layout.weekNumber(row)), font);
        painter.drawStaticText(
            slot.center() - QPointF(text.size().width() / 2, text.size().height() / 2), text);
    }
}

void DesktopMonthGrid::paintHeader(QPainter& painter, const QRect& dirty) const {
    GridPaintCache& cache = m_inputs.cache;
    const QRectF title = m_layout.titleRect();
    if (dirty.intersects(title.toAlignedRect())) {
        const QFont& font =
            cache.font(GridStyle::titleTextSize, QFont::Bold, GridStyle::titleLetterSpacing);
        const QStaticText text =
            cache.text(formatDate(m_month.firstDay(), QStringLiteral("MMMM")), font);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(isCurrentMonth() ? Theme::palette().accent
                                                         : Theme::palette().textPrimary));
        painter.drawStaticText(QPointF(title.left(), title.center().y() - text.size().height() / 2),
                               text);
    }
    // The seven slots are tested as one strip, so the letters are drawn together or not at all.
    const QRectF weekdays = m_layout.weekdayRect(0).united(m_layout.weekdayRect(6));
    if (!dirty.intersects(weekdays.toAlignedRect()))
        return;
    const QFont& font = cache.font(GridStyle::weekdayTextSize, QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(Theme::palette().textMuted));
    const QStringList letters = MonthGridLayout::weekdayLabels(m_layout.weekStartsOnMonday());
    for (int column = 0; column < MonthGridLayout::columns; ++column) {
        const QStaticText text = cache.text(letters.at(column), font);
        const QRectF slot = m_layout.weekdayRect(column);
        painter.drawStaticText(
            slot.center() - QPointF(text.size().width() / 2, text.size().height() / 2), text);
    }
}

void DesktopMonthGrid::paintCells(QPainter& painter, const QRect& dirty) const {
    const QDate today = Clock::today();
    for (int day = 1; day <= m_layout.daysInMonth(); ++day) {
        const QRectF cell = m_layout.cellRect(day);
        if (dirty.intersects(cell.toAlignedRect()))
            dayCell(day, today).paint(painter, cell, m_inputs.colors, m_inputs.cache);
    }
}

void DesktopMonthGrid::paintLabels(QPainter& painter, const QRect& dirty) const {
    const QFont& font = EventLabelOverlay::labelFont(m_layout.labelTextSize(), m_inputs.cache);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Drawn in list order, so later labels cover earlier ones; targetAt() searches from the end to
    // match.
    for (const auto& label : labels())
        if (dirty.intersects(label.rect.toAlignedRect()))
            EventLabelOverlay::paintLabel(painter, label, font, m_inputs.cache, m_inputs.onPaper);
}

// Pointer --------------------------------------------------------------------------------

DesktopMonthGrid::Target DesktopMonthGrid::targetAt(const QPointF& point) const {
    // Later labels lie above earlier ones and all labels above the cells.
    const auto& all = labels();
    // A hit gives {index, 0} and a miss {-1, day}, so a label and the cell beneath it are never
    // targeted together.
    for (qsizetype i = all.size() - 1; i >= 0; --i)
        if (all.at(i).rect.contains(point))
            return {int(i), 0};
    return {-1, m_layout.dayAt(point)};
}

// Ignores 0, so callers can pass the day of a target that has none.
void DesktopMonthGrid::updateCell(int day) {
    if (day > 0)
        invalidate(m_layout.cellRect(day).toAlignedRect());
}

// Moving from day 5 onto label 2 goes from {-1, 5} to {2, 0}: the tooltip delay starts, cell 5 is
// redrawn without its highlight and dayHoverExited is emitted, with no dayHovered after it.
void DesktopMonthGrid::setHovered(const Target& target) {
    if (target == m_hovered)
        return;
    const Target old = m_hovered;
    // Stored before the redraws and signals, since dayCell() reads it and receivers may cause a
    // paint.
    m_hovered = target;
    if (target.isEmpty())
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
    // Each change of label hides the old tooltip and starts the delay afresh.
    if (old.label != target.label) {
        hideTooltip();
        if (target.label >= 0)
            m_tooltipTimer.start();
    }
    if (old.day == target.day)
        return;
    updateCell(old.day);
    updateCell(target.day);
    // The exit comes before the entry, so receivers never have two days hovered at once.
    if (old.day > 0)
        emit dayHoverExited();
    if (target.day > 0)
        emit dayHovered(m_layout.date(target.day));
}

// Only a change of day is redrawn, because the pressed look belongs to cells; a pressed label is
// just remembered for the release.
void DesktopMonthGrid::setPressed(const Target& target) {
    if (target == m_pressed)
        return;
    const int oldDay = m_pressed.day;
    m_pressed = target;
    if (oldDay != target.day) {
        updateCell(oldDay);
        updateCell(target.day);
    }
}

void DesktopMonthGrid::mouseMoveEvent(QMouseEvent* event) {
    const Target target = targetAt(event->position());
    // Dragging off what was pressed cancels the press; it does not come back.
    if (!m_pressed.isEmpty() && target != m_pressed)
        setPressed({});
    setHovered(target);
}

void DesktopMonthGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore(); // a right click belongs to the year view
        return;
    }
    // Pressing the label already hovered leaves the tooltip hidden, as setHovered() then returns
    // early and does not restart the delay.
    hideTooltip();
    const Target target = targetAt(event->position());
    setHovered(target);
    setPressed(target);
}

void DesktopMonthGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Copied, because the press is cleared before the signals go out, and a receiver may refresh
    // this grid.
    const Target pressed = m_pressed;
    setPressed({});
    // A tap counts only when released on the target that was pressed. If refresh() ran in between,
    // a pressed label has been forgotten and nothing is tapped.
    if (pressed.isEmpty() || targetAt(event->position()) != pressed)
        return;
    if (pressed.label >= 0)
        emit eventTapped(*labels().at(pressed.label).event->model);
    else
        emit dayTapped(m_layout.date(pressed.day));
}

// Clearing the hover also restores the cursor, stops the tooltip and tells receivers that the day
// was left.
void DesktopMonthGrid::leaveEvent(QEvent*) {
    setPressed({});
    setHovered({});
}

// Tooltip --------------------------------------------------------------------------------

void DesktopMonthGrid::showTooltip() {
    if (m_hovered.label < 0 || !window())
        return;
    // Made at the first need and then reused for this grid's other labels.
    if (!m_tooltip)
        m_tooltip = new EventLabelTooltip(window());
    const auto& label = labels().at(m_hovered.label);
    // Label rectangles are relative to the grid: with the grid at (300, 200) in the window, a
    // label at (40, 90) is at (340, 290) there.
    const QRectF inWindow = label.rect.translated(mapTo(window(), QPoint(0, 0)));
    m_tooltip->showFor(EventLabelOverlay::tooltipText(*label.event),
                       m_inputs.colors.eventColor(*label.event->model), inWindow);
}

void DesktopMonthGrid::hideTooltip() {
    // Stopping the timer also cancels a tooltip still waiting for its delay, which would otherwise
    // appear after this call.
    m_tooltipTimer.stop();
    if (m_tooltip)
        m_tooltip->hide();
}
