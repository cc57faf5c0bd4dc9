/*
 * Lays out, paints and operates a wrapping grid of colour circles. perRow() and circleRect() hold
 * the geometry, and painting and hit testing both go through them, so they agree at any width. The
 * keyboard position m_focused is separate from m_selectedColor: a click or key press emits
 * colorClicked() without selecting, and the owner answers with setSelectedColor().
 */
#include "calendar_dialog_parts.h"

#include <app/ui/chooser_icons.h>
#include <app/ui/focus_ring.h>
#include <app/ui/style/theme.h>
#include <app/utils/color_mapper.h>
#include <app/utils/editor_color.h>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CalendarColorChoice::CalendarColorChoice(QStringList colors, QWidget* parent)
    : QWidget(parent)
    , m_colors(std::move(colors)) {
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    setFocused(0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CalendarColorChoice::setSelectedColor(const QString& color) {
    if (m_selectedColor == color)
        return;
    m_selectedColor = color;
    update();
}

// The last circle in a row needs no gap after it, hence the added spacing. A width of 100 gives
// (100 + 8) / (28 + 8) = 3, and three circles with two gaps fill exactly 84 + 16 = 100.
int CalendarColorChoice::perRow(int width) {
    return qMax(1, (width + spacing) / (diameter + spacing));
}

QRect CalendarColorChoice::circleRect(int index) const {
    if (index < 0 || index >= m_colors.size())
        return {};
    const int n = perRow(width());
    const int step = diameter + spacing;
    return {(index % n) * step, (index / n) * step, diameter, diameter};
}

// Tests the distance from the centre against the radius of 14, so the corners of a circle's square
// and the gaps between circles give -1.
int CalendarColorChoice::circleAt(QPoint point) const {
    for (int i = 0; i < m_colors.size(); ++i) {
        const QRect r = circleRect(i);
        const QPoint d = point - r.center();
        if (d.x() * d.x() + d.y() * d.y() <= (diameter / 2) * (diameter / 2))
            return i;
    }
    return -1;
}

int CalendarColorChoice::heightForWidth(int width) const {
    if (m_colors.isEmpty())
        return 0;
    // Rounds up to whole rows: 7 colours at 3 per row give (7 + 2) / 3 = 3 rows, which are 3 * 28
    // + 2 * 8 = 100 pixels high.
    const int rows = int((m_colors.size() + perRow(width) - 1) / perRow(width));
    return rows * diameter + (rows - 1) * spacing;
}

QSize CalendarColorChoice::sizeHint() const {
    // With a width set from outside, the rows wrap at it; otherwise all circles are one row.
    const auto n = int(m_colors.size());
    const int width =
        maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : n * diameter + qMax(0, n - 1) * spacing;
    return {width, heightForWidth(width)};
}

QSize CalendarColorChoice::minimumSizeHint() const {
    return {diameter, diameter};
}

void CalendarColorChoice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_colors.size(); ++i) {
        const QRectF circle = QRectF(circleRect(i));
        const QColor fill = QColor::fromRgba(EditorColor::parse(m_colors[i]));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        if (m_colors[i] == m_selectedColor)
            paintSelection(painter, circle, fill);
        if (i == focusedIndex())
            paintFocus(painter, circle);
    }
}

void CalendarColorChoice::paintSelection(QPainter& painter, const QRectF& circle,
                                         const QColor& fill) {
    // A pen is centred on its path, so moving the path in by half the ring's width keeps the whole
    // ring inside the circle.
    const qreal half = ringWidth / 2.0;
    painter.setPen(QPen(QColor::fromRgba(Theme::palette().textPrimary), ringWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(half, half, -half, -half));
    QRectF check(0, 0, checkSize, checkSize);
    check.moveCenter(circle.center());
    ChooserIcons::paintCheck(painter, check,
                             QColor::fromRgba(ColorMapper::contrastingTextColor(fill.rgba())), 2.2);
}

void CalendarColorChoice::paintFocus(QPainter& painter, const QRectF& circle) {
    // The ring on the circle's edge, parted from the fill by a line of the card's colour so
    // that it shows on a fill of the focus colour too.
    FocusRing::paint(painter, circle, circle.width() / 2);
    // The ring's width plus half the line's own width puts the line's outer edge exactly
    // FocusRing::width inside the circle.
    const qreal gap = FocusRing::width + focusGap / 2.0;
    painter.setPen(QPen(QColor::fromRgba(Theme::palette().card), focusGap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(gap, gap, -gap, -gap));
}

// Tab enters at the first circle and Shift+Tab at the last, so both walk through the whole row.
// Other reasons, such as the window becoming active again, keep the earlier position.
void CalendarColorChoice::focusInEvent(QFocusEvent* event) {
    if (event->reason() == Qt::TabFocusReason)
        setFocused(0);
    else if (event->reason() == Qt::BacktabFocusReason)
        setFocused(int(m_colors.size()) - 1);
    QWidget::focusInEvent(event);
}

void CalendarColorChoice::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

bool CalendarColorChoice::focusNextPrevChild(bool next) {
    // Tab walks the circles before it leaves the row.
    const int target = m_focused + (next ? 1 : -1);
    if (hasFocus() && target >= 0 && target < m_colors.size()) {
        setFocused(target);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void CalendarColorChoice::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier && m_focused < m_colors.size()) {
        emit colorClicked(m_colors[m_focused]);
        return;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        const int step = key == Qt::Key_Right ? 1 : -1;
        // The arrows wrap around, unlike Tab. Adding the size keeps the sum from going negative:
        // Left on index 0 of 5 gives (0 - 1 + 5) % 5 = 4. qMax() avoids a division by zero for an
        // empty list.
        setFocused(int((m_focused + step + m_colors.size()) % qMax(1, int(m_colors.size()))));
        return;
    }
    QWidget::keyPressEvent(event);
}

void CalendarColorChoice::setFocused(int index) {
    m_focused = index;
    // A screen reader names the circle the focus is on.
    if (index >= 0 && index < m_colors.size())
        setAccessibleName(ColorMapper::nameOf(m_colors[index]));
    update();
}

void CalendarColorChoice::mouseMoveEvent(QMouseEvent* event) {
    if (circleAt(event->position().toPoint()) >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

// The place of the release decides which colour is reported; a release outside the circles reports
// nothing.
void CalendarColorChoice::mouseReleaseEvent(QMouseEvent* event) {
    const int index = circleAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0)
        emit colorClicked(m_colors[index]);
}
