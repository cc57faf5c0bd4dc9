/*
 * Draws an outlined button with an icon and a label, leaving clicks, keys and the pressed state to
 * QAbstractButton. paintEvent() reads the palette and the button's state anew each time, so a
 * repaint is enough to show a change. It measures the row of icon, gap and label just as
 * sizeHint() does, and the two must change together.
 */
#include "social_button.h"

#include <app/ui/style/theme.h>

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int sidePadding = 16;
constexpr qreal hoverOverlay = 0.08;
constexpr qreal pressedOverlay = 0.12;
constexpr qreal disabledOpacity = 0.38;

} // namespace

SocialButton::SocialButton(const QIcon& icon, QSize iconSize, const QString& label, QWidget* parent)
    : QAbstractButton(parent) {
    setIcon(icon);
    setIconSize(iconSize);
    setText(label);
    setFont(Theme::font(TypeScale::bodyLarge, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus); // a click does not leave a focus ring behind
    // Makes Qt send the hover events that event() repaints for.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SocialButton::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return {2 * sidePadding + iconSize().width() + iconGap + textWidth, buttonHeight};
}

QSize SocialButton::minimumSizeHint() const {
    // The label is neither wrapped nor shortened when painted, so the full width is also the
    // minimum.
    return sizeHint();
}

bool SocialButton::event(QEvent* event) {
    // Hover changes only the overlay; repaint for it.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

void SocialButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, the 1-pixel outline covers whole pixels instead of blurring across
    // two.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, radius, radius);

    // Pressed wins over hover, and a disabled button gets neither overlay.
    if (isEnabled() && (isDown() || underMouse()))
        p.fillPath(shape, Theme::withOpacity(Theme::palette().onSurface,
                                             isDown() ? pressedOverlay : hoverOverlay));
    const QColor border = isEnabled() ? QColor::fromRgba(Theme::palette().outlineVariant)
                                      : Theme::withOpacity(Theme::palette().onSurface, 0.12);
    p.setPen(QPen(border, 1));
    p.drawPath(shape);
    if (hasFocus()) {
        p.setPen(QPen(QColor::fromRgba(Theme::palette().primary), 2));
        // The 2-pixel ring is centred 1 pixel inside the edge and so just reaches it; the radius
        // shrinks by the same 1 to keep the corners parallel.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }

    // Icon, gap and label as one centred row.
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int rowWidth = iconSize().width() + iconGap + textWidth;
    const int left = (width() - rowWidth) / 2;
    const QRect iconRect(left, (height() - iconSize().height()) / 2, iconSize().width(),
                         iconSize().height());
    icon().paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    // QRect::right() is left + width - 1, hence the + 1: an icon at 50 that is 20 wide has right()
    // 69, and the gap starts at 70.
    const QRect textRect(iconRect.right() + 1 + iconGap, 0, textWidth + 1, height());
    p.setPen(isEnabled() ? QColor::fromRgba(Theme::palette().onSurface)
                         : Theme::withOpacity(Theme::palette().onSurface, disabledOpacity));
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
}
