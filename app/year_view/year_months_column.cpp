/*
 * Keeps one child grid per month in step with the computed layout, and paints only the background
 * and the year headings itself. `setMonths` sets the layout and the origin, and both the grids and
 * the headings are shifted by that origin, so they stay aligned. After the shared inputs change,
 * the caller picks the refresh that matches how much changed. What the user does in a grid is
 * passed on through this widget's own signals.
 */
#include "year_months_column.h"

#include <app/ui/style/theme.h>
#include <app/year_view/month_grid.h>
#include <app/year_view/year_view_style.h>

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

using Column = YearViewStyle::YearColumn;

YearMonthsColumn::YearMonthsColumn(const MonthGridInputs& inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(inputs) {
    setObjectName(QStringLiteral("YearMonthsColumn"));
    // Qt no longer clears the background before painting, so `paintEvent` has to fill the whole
    // exposed rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void YearMonthsColumn::setMonths(const QList<MonthData>& months, int fallbackYear, int columns,
                                 int viewportWidth) {
    const qreal width = YearColumnLayout::columnWidth(viewportWidth);
    m_layout = YearColumnLayout::build(months, fallbackYear, columns, width,
                                       m_inputs.weekStartsOnMonday, m_inputs.proportions);
    // Rounded down to a whole pixel: 101 spare pixels put the column at 50, not 50.5.
    m_origin = QPointF(std::floor((viewportWidth - width) / 2), Column::paddingY);

    QHash<MonthData, DesktopMonthGrid*> kept;
    for (const auto& placed : std::as_const(m_layout.months)) {
        // Taking grids out as they are reused leaves in `m_grids` just those whose months left the
        // list.
        DesktopMonthGrid* grid = m_grids.take(placed.month);
        if (!grid)
            grid = makeGrid(placed.month);
        grid->setGeometry(placed.rect.translated(m_origin).toRect());
        kept.insert(placed.month, grid);
    }
    for (DesktopMonthGrid* gone : std::as_const(m_grids)) {
        // Deletion waits for the event loop, so the grid is hidden now to keep it from showing
        // over the new layout.
        gone->hide();
        gone->deleteLater(); // it may be the sender of the event that got us here
    }
    m_grids = kept;
    resize(viewportWidth, int(std::ceil(m_layout.height + 2 * Column::paddingY)));
    // The headings may have moved although the size stayed the same, in which case `resize` alone
    // would repaint nothing.
    update();
}

void YearMonthsColumn::refreshGrids() {
    for (DesktopMonthGrid* grid : std::as_const(m_grids))
        grid->refresh();
}

void YearMonthsColumn::refreshDays(const QList<std::pair<QDate, QDate>>& days) {
    // Steps from month to month: 30 January to 2 March visits January, February and March, and
    // stops at 1 April. Months without a grid are skipped.
    for (const auto& [first, last] : days)
        for (MonthData month = MonthData::of(first); month.firstDay() <= last;
             month = MonthData::of(month.lastDay().addDays(1)))
            if (DesktopMonthGrid* grid = gridFor(month))
                grid->refresh();
}

void YearMonthsColumn::updateDays(const QSet<QDate>& days, bool selectingChanged) {
    for (const QDate& day : days)
        if (DesktopMonthGrid* grid = gridFor(MonthData::of(day)))
            grid->updateCell(day.day());
    if (!selectingChanged)
        return;
    for (DesktopMonthGrid* grid : std::as_const(m_grids))
        grid->updateHoveredCell();
}

void YearMonthsColumn::releaseFramesAwayFrom(const QRect& visible) {
    // One view height is added above and below: a view from 2000 to 2800 keeps the frames of grids
    // that touch 1200 to 3600.
    const QRect kept = visible.adjusted(0, -visible.height(), 0, visible.height());
    for (DesktopMonthGrid* grid : std::as_const(m_grids))
        if (grid->holdsFrame() && !grid->geometry().intersects(kept))
            grid->releaseFrame();
}

DesktopMonthGrid* YearMonthsColumn::makeGrid(MonthData month) {
    auto* grid = new DesktopMonthGrid(month, m_inputs, this);
    connect(grid, &DesktopMonthGrid::dayTapped, this, &YearMonthsColumn::dayTapped);
    connect(grid, &DesktopMonthGrid::dayHovered, this, &YearMonthsColumn::dayHovered);
    connect(grid, &DesktopMonthGrid::dayHoverExited, this, &YearMonthsColumn::dayHoverExited);
    connect(grid, &DesktopMonthGrid::eventTapped, this, &YearMonthsColumn::eventTapped);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    grid->show();
    return grid;
}

void YearMonthsColumn::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor::fromRgba(Theme::palette().surface));
    GridPaintCache& cache = m_inputs.cache;
    painter.setPen(QColor::fromRgba(Theme::palette().textPrimary));
    for (const auto& heading : std::as_const(m_layout.headings)) {
        const QRectF rect = heading.rect.translated(m_origin);
        if (!event->rect().intersects(rect.toAlignedRect()))
            continue;
        const QFont& font =
            cache.font(heading.isTop ? Column::topHeadingTextSize : Column::yearHeadingTextSize,
                       QFont::Light, Column::headingLetterSpacing);
        // Static text is placed by its top left corner, not its baseline, so half its height is
        // taken off to centre it.
        const QStaticText text = cache.text(QString::number(heading.year), font);
        painter.setFont(font);
        painter.drawStaticText(QPointF(rect.left() + Column::headingInset,
                                       rect.center().y() - text.size().height() / 2),
                               text);
    }
}
