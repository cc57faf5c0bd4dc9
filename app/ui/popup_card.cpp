/*
 * Paints a rounded, outlined card in the theme's colours over a drop shadow set up in the
 * constructor, and keeps mouse presses from travelling on to its parent.
 */
#include "popup_card.h"

#include <app/ui/style/theme.h>

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>

PopupCard::PopupCard(QWidget* parent)
    : QWidget(parent) {
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(Theme::withOpacity(Theme::palette().shadow, 0.18));
    setGraphicsEffect(shadow);
}

void PopupCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::withOpacity(Theme::palette().outlineVariant, 0.6), 1));
    painter.setBrush(QColor::fromRgba(Theme::palette().card));
    // Inset by half a pixel, the 1-pixel outline covers whole pixels and is not cut off at the
    // widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void PopupCard::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
