/*
 * Paints one calendar row as a single widget and turns mouse and key input into the two callbacks
 * held in its inputs. The rect methods compute where the parts lie from the current width and
 * height, and painting and hit-testing share them, so a click on the pencil is tested against the
 * place where it is drawn. The emoji's rect is worked out in paintEvent with the same offsets that
 * nameRect adds up, so the two must change together. Callbacks run from a zero timer, after the
 * event handler has returned.
 */
#include "hoverable_calendar_item.h"

#include <app/calendars/calendar_item_accessible.h>
#include <app/ui/chooser_icons.h>
#include <app/ui/emoji/emoji_glyph_cache.h>
#include <app/ui/focus_ring.h>
#include <app/ui/panel_icons.h>
#include <app/ui/style/theme.h>
#include <app/utils/text_elision.h>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

QRect centredSquare(int left, int size, int rowHeight) {
    return {left, (rowHeight - size) / 2, size, size};
}

} // namespace

HoverableCalendarItem::HoverableCalendarItem(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs)) {
    setFixedHeight(Style::height);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void HoverableCalendarItem::setInputs(Inputs inputs) {
    // Compared before the move, because m_inputs holds the new values afterwards. The announcement
    // comes last, so that whoever reads inputs() in response sees the new state.
    const bool checkedChanged = inputs.isSelected != m_inputs.isSelected;
    m_inputs = std::move(inputs);
    update();
    if (checkedChanged)
        CalendarsAccessibility::announceChecked(*this);
}

QSize HoverableCalendarItem::sizeHint() const {
    return {200, Style::height};
}

QSize HoverableCalendarItem::minimumSizeHint() const {
    return {100, Style::height};
}

QRect HoverableCalendarItem::tickRect() const {
    return centredSquare(Style::paddingX, Style::tickSize, height());
}

QRect HoverableCalendarItem::badgeRect() const {
    if (!m_inputs.shortcutLabel)
        return {};
    return centredSquare(width() - Style::paddingX - Style::badgeSize, Style::badgeSize, height());
}

// The slot spans the full row height, which makes the click target larger than the 16 pixel icon.
// In a row 220 wide it starts at x 190, or at 168 with a badge, which takes 18 pixels and a gap of
// 4.
QRect HoverableCalendarItem::pencilRect() const {
    int right = width() - Style::paddingX;
    if (m_inputs.shortcutLabel)
        right -= Style::badgeSize + Style::badgeGap;
    return {right - Style::pencilSlot, 0, Style::pencilSlot, height()};
}

// QRect::right() is the last pixel inside, hence the + 1: the tick covers x 10 to 27, the emoji
// starts at 38 and the name at 68. The name stops at the pencil slot even while no pencil shows,
// so hovering never changes where it is cut. A row 220 wide with a badge leaves it 100 pixels; a
// row that is too narrow gives width 0, not a negative one.
QRect HoverableCalendarItem::nameRect() const {
    const int left = tickRect().right() + 1 + Style::tickGap + Style::emojiBox + Style::emojiGap;
    return {left, 0, qMax(0, pencilRect().left() - left), height()};
}

void HoverableCalendarItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the one pixel border on pixel centres, so it is not smeared over
    // two pixels and its right and bottom edges stay inside the widget.
    const QRectF row = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Selection wins over hover: a selected row gets no hover fill, though its pencil and badge
    // still follow the pointer.
    if (m_inputs.isSelected) {
        QColor border = m_inputs.color;
        border.setAlphaF(float(Style::selectedBorderOpacity));
        QColor fill = m_inputs.color;
        fill.setAlphaF(float(Style::selectedOpacity));
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(row, Style::radius, Style::radius);
    } else if (m_isHovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::withOpacity(Theme::palette().textMuted, Style::hoverOpacity));
        painter.drawRoundedRect(row, Style::radius, Style::radius);
    }

    paintTick(painter);

    const QRect emoji(tickRect().right() + 1 + Style::tickGap, (height() - Style::emojiBox) / 2,
                      Style::emojiBox, Style::emojiBox);
    if (!m_inputs.emoji.isEmpty())
        painter.drawPixmap(emoji.topLeft(),
                           EmojiGlyphCache::glyph(m_inputs.emoji, Style::emojiSize, Style::emojiBox,
                                                  devicePixelRatioF()));

    const QFont font =
        Theme::font(Style::nameSize, m_inputs.isSelected ? QFont::DemiBold : QFont::Normal);
    const QRect name = nameRect();
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(Theme::palette().textPrimary));
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                     TextElision::elideRight(QFontMetrics(font), m_inputs.name, name.width()));

    if (showsPencil()) {
        const QRect slot = pencilRect();
        QRectF icon(0, 0, Style::pencilSize, Style::pencilSize);
        icon.moveCenter(QRectF(slot).center());
        PanelIcons::paintPencil(painter, icon, QColor::fromRgba(Theme::palette().textMuted));
    }
    paintBadge(painter);
    if (hasFocus())
        FocusRing::paint(painter, rect(), Style::radius);
}

void HoverableCalendarItem::paintTick(QPainter& painter) {
    const qreal half = Style::tickBorder / 2;
    // A pen is centred on its path, so moving the path in by half the pen width keeps the outline
    // within tickRect.
    const QRectF box = QRectF(tickRect()).adjusted(half, half, -half, -half);
    if (m_inputs.isSelected) {
        painter.setPen(QPen(m_inputs.color, Style::tickBorder));
        painter.setBrush(m_inputs.color);
        painter.drawRoundedRect(box, Style::tickRadius, Style::tickRadius);
        ChooserIcons::paintCheck(painter, QRectF(tickRect()).adjusted(2, 2, -2, -2),
                                 QColor::fromRgba(Theme::palette().onMark), 2);
    } else {
        painter.setPen(QPen(QColor::fromRgba(Theme::palette().textDisabled), Style::tickBorder));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, Style::tickRadius, Style::tickRadius);
    }
}

void HoverableCalendarItem::paintBadge(QPainter& painter) {
    if (!m_inputs.shortcutLabel)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(
        QColor::fromRgba(m_isHovered ? Theme::palette().border : Theme::palette().divider));
    painter.drawRoundedRect(QRectF(badgeRect()), Style::badgeRadius, Style::badgeRadius);
    painter.setFont(Theme::font(Style::badgeTextSize, QFont::DemiBold));
    painter.setPen(QColor::fromRgba(m_isHovered ? Theme::palette().textMedium
                                                : Theme::palette().textDisabled));
    painter.drawText(badgeRect(), Qt::AlignCenter, *m_inputs.shortcutLabel);
}

void HoverableCalendarItem::setHovered(bool hovered) {
    if (m_isHovered == hovered)
        return;
    m_isHovered = hovered;
    update();
}

void HoverableCalendarItem::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovered(true);
}

void HoverableCalendarItem::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(false);
}

void HoverableCalendarItem::keyPressEvent(QKeyEvent* event) {
    // Space toggles like a click on the row, Enter edits like a click on the pencil.
    const bool toggle = event->key() == Qt::Key_Space;
    // Return on a row that cannot be edited counts as unused and goes to the base class, which
    // leaves it for the parent widget.
    const bool edit = event->key() == Qt::Key_Return && m_inputs.onEdit;
    if (!toggle && !edit) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The callback is copied out of the inputs, so a later setInputs does not change what runs.
    // With this row as the timer's context, the call is dropped if the row is deleted first.
    if (std::function<void()> action = toggle ? m_inputs.onTap : m_inputs.onEdit)
        QTimer::singleShot(0, this, std::move(action));
}

// The base class is not called, so the press stays accepted and Qt delivers the matching release
// here even when the pointer has left the row.
void HoverableCalendarItem::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
}

void HoverableCalendarItem::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before any check, so an abandoned click leaves nothing armed. Dragging off the row
    // before letting go cancels the click.
    const bool pressed = m_pressed;
    m_pressed = false;
    if (!pressed || event->button() != Qt::LeftButton ||
        !rect().contains(event->position().toPoint()))
        return;
    const bool onPencil = showsPencil() && pencilRect().contains(event->position().toPoint());
    std::function<void()> action = onPencil ? m_inputs.onEdit : m_inputs.onTap;
    // The action may rebuild the panel or open a dialog: run it once this click is done.
    if (action)
        QTimer::singleShot(0, this, std::move(action));
}
