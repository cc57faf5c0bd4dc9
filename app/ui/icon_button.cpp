/*
 * Draws a button in layers: the fill or hover tint, then the icon, then the focus ring. The enter
 * and leave handlers flip the hover flag and ask for a repaint, and paintEvent() picks the colours
 * from that flag.
 */
#include "icon_button.h"

#include <app/ui/focus_ring.h>
#include <app/ui/style/theme.h>

#include <QPainter>

IconButton::IconButton(IconPainter icon, int size, int iconSize, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(std::move(icon))
    , m_size(size)
    , m_iconSize(iconSize)
    , m_iconColor(QColor::fromRgba(Theme::palette().textSecondary))
    , m_hoveredIconColor(QColor::fromRgba(Theme::palette().textPrimary)) {
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab and pressed with Space; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void IconButton::setIconColors(const QColor& normal, const QColor& hovered) {
    m_iconColor = normal;
    m_hoveredIconColor = hovered;
    update();
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF circle = QRectF(rect());
    // With the default transparent fill, a disc appears only on hover.
    if (m_fill.alpha() > 0) {
        painter.setBrush(m_hovered ? m_fill.lighter(115) : m_fill);
        painter.drawEllipse(circle);
    } else if (m_hovered) {
        painter.setBrush(Theme::withAlpha(Theme::palette().shadow, 14));
        painter.drawEllipse(circle);
    }
    // With a size of 40 and an icon size of 24, the box starts 8 pixels in from each edge.
    QRectF box(0, 0, m_iconSize, m_iconSize);
    box.moveCenter(circle.center());
    // The callback gets a painter with no pen and perhaps the disc's brush, so it has to set its
    // own.
    m_icon(painter, box, m_hovered ? m_hoveredIconColor : m_iconColor);
    if (hasFocus())
        FocusRing::paint(painter, circle, circle.width() / 2);
}

void IconButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void IconButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}
