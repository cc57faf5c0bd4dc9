/*
 * Draws the common box of the choosers and turns a left click, Space or the down arrow into
 * clicked(). Subclasses supply the wanted content width and paint inside the area they are given,
 * while the hover and press flags pick the fill. What clicked() opens is up to the subclass, which
 * can place its popup with rectIn().
 */
#include "chooser_button.h"

#include <app/ui/chooser_icons.h>
#include <app/ui/focus_ring.h>
#include <app/ui/overlay_host.h>
#include <app/ui/style/theme.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ChooserButton::ChooserButton(QWidget* parent)
    : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Content 18 wide gives 12 + 18 + 8 + 18 + 12 = 68 by 40.
QSize ChooserButton::sizeHint() const {
    return {Style::padding * 2 + contentWidthHint() + Style::gap + Style::chevronSize,
            Style::height};
}

// Leaves out the content and its gap, which makes 42 by 40; in a tight layout the content is
// clipped before the chevron is.
QSize ChooserButton::minimumSizeHint() const {
    return {Style::padding * 2 + Style::chevronSize, Style::height};
}

QRect ChooserButton::rectIn(const OverlayHost* host) const {
    // The layer is a sibling of the window's content, so go through their common parent.
    const QWidget* root = host->parentWidget();
    // mapTo() requires root to be an ancestor of this button, so the button must sit in the same
    // window as the host.
    return {host->mapFrom(root, mapTo(root, QPoint(0, 0))), size()};
}

void ChooserButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the outline to pixel centres, so the 1 pixel pen stays sharp and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QRgb fill = m_pressed   ? Theme::palette().surfaceContainerHighest
                      : m_hovered ? Theme::palette().surfaceContainerHigh
                                  : Theme::palette().surfaceContainerLow;
    painter.setPen(QPen(QColor::fromRgba(Theme::palette().outlineVariant), 1));
    painter.setBrush(QColor::fromRgba(fill));
    painter.drawRoundedRect(box, Style::radius, Style::radius);
    if (hasFocus())
        FocusRing::paint(painter, rect(), Style::radius);

    const QRect chevron(width() - Style::padding - Style::chevronSize,
                        (height() - Style::chevronSize) / 2, Style::chevronSize,
                        Style::chevronSize);
    ChooserIcons::paintUnfold(painter, chevron,
                              QColor::fromRgba(Theme::palette().onSurfaceVariant));

    // In a button 68 wide the chevron starts at 38, which leaves 38 - 8 - 12 = 18 for the content,
    // just what sizeHint() reserved.
    const QRect area(Style::padding, 0, chevron.left() - Style::gap - Style::padding, height());
    // The clip keeps long content off the chevron, and save/restore undoes whatever the subclass
    // sets on the painter.
    painter.save();
    painter.setClipRect(area);
    paintContent(painter, area);
    painter.restore();
}

void ChooserButton::enterEvent(QEnterEvent*) {
    setHovered(true);
}

void ChooserButton::leaveEvent(QEvent*) {
    setHovered(false);
    m_pressed = false;
}

void ChooserButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    update();
}

void ChooserButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    // The press is cleared before clicked(), so slots find the button at rest. A release outside
    // the box cancels the click.
    m_pressed = false;
    update();
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

void ChooserButton::keyPressEvent(QKeyEvent* event) {
    // Space or the down arrow opens the popup; other keys go on to the dialog.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Down) {
        emit clicked();
        // Returning without the base call leaves the event accepted, so the dialog does not see
        // this key as well.
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChooserButton::setHovered(bool hovered) {
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
}
