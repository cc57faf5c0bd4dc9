/*
 * Paints one month page and turns mouse input into signals, without ever changing the selection it
 * reads. Painting asks m_layout where things lie and the selection how each day is marked.
 * m_layout is a snapshot of the displayed month, so the owner must call refresh() after every
 * change to the selection. Mouse handling shares one numbering of targets: day cells use their
 * cell index, while the two chevrons and "nothing" have values of their own. A click is a left
 * press and release on the same target.
 */
#include "date_range_grid.h"

#include <app/event_editor/date_range_selection.h>
#include <app/ui/chooser_icons.h>
#include <app/ui/style/theme.h>
#include <app/utils/clock.h>
#include <app/utils/date_format.h>

#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

// Indexed by column, so the header is right only while DatePickerLayout puts Sunday in column 0.
const QStringList weekdayNames = {QStringLiteral("Su"), QStringLiteral("Mo"), QStringLiteral("Tu"),
                                  QStringLiteral("We"), QStringLiteral("Th"), QStringLiteral("Fr"),
                                  QStringLiteral("Sa")};

} // namespace

// The selection is held by reference, not copied: it must stay alive for as long as the grid can
// paint or refresh.
DateRangeGrid::DateRangeGrid(const DateRangeSelection& selection, QColor accent, QWidget* parent)
    : QWidget(parent)
    , m_selection(selection)
    , m_layout(selection.displayedMonth())
    , m_accent(accent) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(DateRangeGrid::sizeHint()); // not virtual: a subclass is not built yet
    connect(&Clock::instance(), &Clock::dayChanged, this, qOverload<>(&QWidget::update));
}

void DateRangeGrid::refresh() {
    m_layout = DatePickerLayout(m_selection.displayedMonth());
    // Another month may put an empty cell under the pointer.
    if (underMouse())
        setHovered(m_layout.targetAt(mapFromGlobal(QCursor::pos())));
    update();
}

QSize DateRangeGrid::sizeHint() const {
    return {DatePickerLayout::width, DatePickerLayout::height};
}

void DateRangeGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintNavigation(painter);
    paintWeekdays(painter);
    // Read once per paint, so that a midnight passing mid-loop cannot mark two cells as today.
    const QDate today = Clock::today();
    for (int cell = 0; cell < DatePickerLayout::cellCount; ++cell)
        if (event->rect().intersects(DatePickerLayout::targetRect(cell)))
            paintDay(painter, cell, today);
}

void DateRangeGrid::paintNavigation(QPainter& painter) {
    // The hover disc goes down before the chevron, which would otherwise be tinted by it.
    for (int target : {DatePickerLayout::previousTarget, DatePickerLayout::nextTarget}) {
        const QRect area = DatePickerLayout::targetRect(target);
        if (m_hovered == target) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::withOpacity(Theme::palette().onSurface, Style::hoverOpacity));
            painter.drawEllipse(area);
        }
        QRect icon(0, 0, Style::chevronSize, Style::chevronSize);
        icon.moveCenter(area.center());
        ChooserIcons::paintChevron(painter, icon,
                                   QColor::fromRgba(Theme::palette().onSurfaceVariant),
                                   target == DatePickerLayout::nextTarget);
    }
    painter.setFont(Theme::font(Style::titleFontSize, QFont::DemiBold));
    painter.setPen(QColor::fromRgba(Theme::palette().onSurface));
    painter.drawText(DatePickerLayout::titleRect(), Qt::AlignCenter,
                     formatDate(m_layout.month(), QStringLiteral("MMMM yyyy")));
}

void DateRangeGrid::paintWeekdays(QPainter& painter) {
    painter.setFont(Theme::font(Style::weekdayFontSize, QFont::Medium));
    painter.setPen(QColor::fromRgba(Theme::palette().onSurfaceVariant));
    for (int column = 0; column < DatePickerLayout::columns; ++column)
        painter.drawText(DatePickerLayout::weekdayRect(column), Qt::AlignCenter,
                         weekdayNames[column]);
}

// Paints in layers: background, hover tint, today ring, number. The first matching state picks the
// background: an end of the range, then a day inside it, then hover.
void DateRangeGrid::paintDay(QPainter& painter, int cell, QDate today) {
    const QDate day = m_layout.dayAt(cell);
    if (!day.isValid())
        return;
    const DayMarks marks = m_selection.marksOf(day, today);
    // The half-pixel inset puts the one-pixel ring on whole pixels. A cell at x = 10 and 36 wide
    // gives edges at 10.5 and 45.5, so the strokes fill pixel columns 10 and 45.
    const QRectF square = QRectF(DatePickerLayout::cellRect(cell)).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor background = Qt::transparent;
    QColor number = QColor::fromRgba(Theme::palette().onSurface);
    bool bold = marks.today;
    // Must be tested before inRange, which marksOf() also sets for both ends of a complete range.
    if (marks.start || marks.end) {
        background = m_accent;
        number = QColor::fromRgba(Theme::palette().onMark);
        bold = true;
    } else if (marks.inRange) {
        background = m_accent;
        background.setAlphaF(Style::rangeOpacity);
        number = m_accent;
    } else if (m_hovered == cell) {
        background = Theme::withOpacity(Theme::palette().onSurface, Style::hoverOpacity);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(square, Style::cellRadius, Style::cellRadius);
    if (m_hovered == cell && (marks.start || marks.end || marks.inRange)) {
        // Darken the marked cell a little so the hover still shows.
        painter.setBrush(Theme::withOpacity(Theme::palette().onSurface, Style::hoverOpacity));
        painter.drawRoundedRect(square, Style::cellRadius, Style::cellRadius);
    }
    // Today gets no ring when it is an end of the range, where the solid accent would swallow it;
    // inside the range it keeps one.
    if (marks.today && !marks.start && !marks.end) {
        QColor ring = m_accent;
        ring.setAlphaF(Style::todayRingOpacity);
        painter.setPen(QPen(ring, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(square, Style::cellRadius, Style::cellRadius);
    }
    painter.setFont(Theme::font(Style::dayFontSize, bold ? QFont::DemiBold : QFont::Normal));
    painter.setPen(number);
    painter.drawText(square, Qt::AlignCenter, QString::number(day.day()));
}

void DateRangeGrid::mouseMoveEvent(QMouseEvent* event) {
    setHovered(m_layout.targetAt(event->position().toPoint()));
}

void DateRangeGrid::leaveEvent(QEvent*) {
    setHovered(DatePickerLayout::noTarget);
}

void DateRangeGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressed = m_layout.targetAt(event->position().toPoint());
}

void DateRangeGrid::mouseReleaseEvent(QMouseEvent* event) {
    const int target = m_layout.targetAt(event->position().toPoint());
    // Cleared whatever the outcome, so a press counts for one release at most. Pressing on cell 10
    // and releasing on cell 11 emits nothing. Two empty spots do compare equal, which is why
    // noTarget is tested separately.
    const int pressed = std::exchange(m_pressed, DatePickerLayout::noTarget);
    if (event->button() != Qt::LeftButton || target != pressed ||
        target == DatePickerLayout::noTarget)
        return;
    if (target == DatePickerLayout::previousTarget)
        emit previousMonthClicked();
    else if (target == DatePickerLayout::nextTarget)
        emit nextMonthClicked();
    else
        emit dayClicked(m_layout.dayAt(target));
}

// Repaints just the area being left and the area being entered. The old value is needed for the
// first update, so m_hovered is assigned after it.
void DateRangeGrid::setHovered(int target) {
    if (m_hovered == target)
        return;
    update(DatePickerLayout::targetRect(m_hovered));
    update(DatePickerLayout::targetRect(target));
    m_hovered = target;
    setCursor(target == DatePickerLayout::noTarget ? Qt::ArrowCursor : Qt::PointingHandCursor);
}
