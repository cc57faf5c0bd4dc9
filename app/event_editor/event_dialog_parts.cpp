/*
 * Paints the chip, the close cross and the save indicator by hand, with colours from the theme or
 * the caller. A setter drops unchanged values, stores the new one and asks for a repaint, and also
 * for a new layout where the width depends on it. sizeHint() and paintEvent() of a widget share
 * the same font and constants, so a change to one of them has to be made in the other as well.
 */
#include "event_dialog_parts.h"

#include <app/ui/chooser_icons.h>
#include <app/ui/focus_ring.h>
#include <app/ui/style/theme.h>

#include <QPainter>

DialogChip::DialogChip(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DialogChip::setText(const QString& text) {
    if (m_text == text)
        return;
    m_text = text;
    // The size policy is fixed, so the width follows sizeHint() alone; without this call a longer
    // text would be painted into the old width and cut off.
    updateGeometry();
    update();
}

// Colours have no part in sizeHint(), so a repaint is enough here.
void DialogChip::setColors(const QColor& foreground, const QColor& background) {
    if (m_foreground == foreground && m_background == background)
        return;
    m_foreground = foreground;
    m_background = background;
    update();
}

// A text 50 px wide gives a chip of 50 + 2 * 10 = 70 by 26 px.
QSize DialogChip::sizeHint() const {
    const QFontMetrics metrics(Theme::font(fontSize, QFont::DemiBold));
    return {metrics.horizontalAdvance(m_text) + 2 * padding, height};
}

void DialogChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawRoundedRect(QRectF(rect()), height / 2.0, height / 2.0);
    painter.setPen(m_foreground);
    painter.setFont(Theme::font(fontSize, QFont::DemiBold));
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

DialogCloseButton::DialogCloseButton(QWidget* parent)
    : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Close"));
    setAccessibleName(toolTip());
}

void DialogCloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::withOpacity(Theme::palette().onSurface, isDown() ? 0.12 : 0.08));
        painter.drawEllipse(QRectF(rect()));
    }
    QRectF cross(0, 0, iconSize, iconSize);
    cross.moveCenter(QRectF(rect()).center());
    // The 18 px icon box centred in the 32 px button spans 7 to 25; the inset of 4.5 on each side
    // leaves a 9 px cross from 11.5 to 20.5.
    cross.adjust(4.5, 4.5, -4.5, -4.5);
    QPen pen(QColor::fromRgba(Theme::palette().onSurfaceVariant), 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
    if (hasFocus())
        FocusRing::paint(painter, QRectF(rect()), width() / 2.0);
}

void DialogCloseButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DialogCloseButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

SaveStatus::SaveStatus(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SaveStatus::setState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    updateGeometry();
    update();
}

QString SaveStatus::text() const {
    switch (m_state) {
    case State::Saving:
        return QStringLiteral("Saving...");
    case State::Saved:
        return QStringLiteral("Saved");
    case State::Idle:
        break;
    }
    return {};
}

// Only "Saved" reserves 16 + 4 = 20 px for the check and its gap. The height is the same in all
// three states, so an idle indicator has no width but still keeps its height in the row.
QSize SaveStatus::sizeHint() const {
    const QFontMetrics metrics(Theme::font(fontSize, QFont::Medium));
    const int check = m_state == State::Saved ? checkSize + gap : 0;
    return {check + metrics.horizontalAdvance(text()), qMax(checkSize, metrics.height())};
}

void SaveStatus::paintEvent(QPaintEvent*) {
    if (m_state == State::Idle)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRect textArea = rect();
    const QColor color = QColor::fromRgba(m_state == State::Saved ? Theme::palette().success
                                                                  : Theme::palette().textMuted);
    if (m_state == State::Saved) {
        const QRectF check(0, (height() - checkSize) / 2.0, checkSize, checkSize);
        ChooserIcons::paintCheck(painter, check, color, 2.0);
        // Moves only the left edge, by the same 20 px that sizeHint() added, which leaves exactly
        // the text's width.
        textArea.setLeft(checkSize + gap);
    }
    painter.setPen(color);
    painter.setFont(Theme::font(fontSize, QFont::Medium));
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, text());
}
