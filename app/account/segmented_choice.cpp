/*
 * Lays out labels as equal segments inside one rounded outline and turns clicks and arrow keys
 * into a request to switch. Both kinds of input end in choose(), which emits chosen() and leaves
 * the selection alone; it moves when the owner calls setSelected(). Size hint, painting and hit
 * testing share segmentWidth(), so they agree on where a segment lies.
 */
#include "segmented_choice.h"

#include <app/account/account_icons.h>
#include <app/ui/style/theme.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

SegmentedChoice::SegmentedChoice(QStringList labels, QWidget* parent)
    : QWidget(parent)
    , m_labels(std::move(labels)) {
    // Without tracking, move events arrive only while a button is held, and the hover shade would
    // not follow the pointer.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus); // a focus ring after every click would be noise
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Emits no signal, so an owner can call it from its own change handler without starting a loop. An
// index out of range keeps the old selection.
void SegmentedChoice::setSelected(int segment) {
    if (segment < 0 || segment >= count() || segment == m_selected)
        return;
    m_selected = segment;
    update();
}

int SegmentedChoice::segmentWidth() const {
    // Equal segments, each wide enough for the longest label with its tick.
    const QFontMetrics metrics(Theme::font(Style::fontSize, QFont::Medium));
    int widest = 0;
    for (const QString& label : m_labels)
        widest = qMax(widest, metrics.horizontalAdvance(label));
    // Room for the tick is counted for every segment, so widths stay put when the selection moves.
    // A widest label of 30 px gives 24 + 18 + 6 + 30 = 78.
    return 2 * Style::horizontalPadding + Style::checkSize + Style::checkGap + widest;
}

QSize SegmentedChoice::sizeHint() const {
    return {segmentWidth() * count() + 1, Style::height};
}

QRect SegmentedChoice::segmentRect(int segment) const {
    if (segment < 0 || segment >= count())
        return {};
    // One pixel wider than the step, so neighbours share the separator column: at a width of 78,
    // segment 0 covers x 0 to 78 and segment 1 starts at 78.
    return {segment * segmentWidth(), 0, segmentWidth() + 1, height()};
}

int SegmentedChoice::segmentAt(QPoint point) const {
    if (!rect().contains(point))
        return noSegment;
    // The clamp catches the extra last pixel: with two segments of 78, x = 156 divides to 2 and
    // becomes 1.
    return qMin(point.x() / segmentWidth(), count() - 1);
}

void SegmentedChoice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = outer.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(outer, radius, radius);
    painter.save();
    // Gives the square fills round ends. The clip is dropped before the outline is drawn, or it
    // would cut off the outer half of the line.
    painter.setClipPath(shape);
    const QFont font = Theme::font(Style::fontSize, QFont::Medium);
    const QFontMetrics metrics(font);
    painter.setFont(font);
    for (int segment = 0; segment < count(); ++segment) {
        const QRect area = segmentRect(segment);
        const bool selected = segment == m_selected;
        if (selected)
            painter.fillRect(area, QColor::fromRgba(Theme::palette().secondaryContainer));
        if (segment == m_hovered)
            painter.fillRect(area, Theme::withOpacity(Theme::palette().onSurface, 0.08));
        const QColor ink = QColor::fromRgba(selected ? Theme::palette().onSecondaryContainer
                                                     : Theme::palette().onSurface);
        const int labelWidth = metrics.horizontalAdvance(m_labels[segment]);
        const int contentWidth = labelWidth + (selected ? Style::checkSize + Style::checkGap : 0);
        int x = area.left() + (area.width() - contentWidth) / 2;
        if (selected) {
            const QRectF check(x, area.center().y() - Style::checkSize / 2.0 + 0.5,
                               Style::checkSize, Style::checkSize);
            AccountIcons::paint(painter, AccountIcons::Icon::Check, check, ink);
            x += Style::checkSize + Style::checkGap;
        }
        painter.setPen(ink);
        painter.drawText(QRect(x, area.top(), labelWidth + 1, area.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, m_labels[segment]);
    }
    painter.restore();
    painter.setPen(QPen(QColor::fromRgba(Theme::palette().outline), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    for (int segment = 1; segment < count(); ++segment) {
        const qreal x = segmentRect(segment).left() + 0.5;
        painter.drawLine(QPointF(x, outer.top()), QPointF(x, outer.bottom()));
    }
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(Theme::palette().primary), 2));
        painter.drawRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
}

void SegmentedChoice::mouseMoveEvent(QMouseEvent* event) {
    setHovered(segmentAt(event->position().toPoint()));
}

void SegmentedChoice::leaveEvent(QEvent*) {
    setHovered(noSegment);
}

void SegmentedChoice::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the widget yields noSegment, which choose() ignores.
    if (event->button() == Qt::LeftButton)
        choose(segmentAt(event->position().toPoint()));
}

void SegmentedChoice::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        // At either end the index leaves the range and choose() drops it, so the arrows do not
        // wrap round.
        choose(m_selected - 1);
        break;
    case Qt::Key_Right:
        choose(m_selected + 1);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SegmentedChoice::choose(int segment) {
    if (segment < 0 || segment >= count() || segment == m_selected)
        return; // choosing the selected segment again changes nothing
    emit chosen(segment);
}

void SegmentedChoice::setHovered(int segment) {
    if (m_hovered == segment)
        return;
    // For noSegment the rectangle is empty and nothing is repainted.
    update(segmentRect(m_hovered));
    update(segmentRect(segment));
    m_hovered = segment;
}
