/*
 * Lays out, paints and handles input for a column of event cards drawn by one widget. cardRect()
 * maps an index to its place and cardAt() maps a point back, and painting, hover, clicks and focus
 * all rely on that pair. setEntries() replaces the data and brings everything derived from it up
 * to date: height, elided titles, hover, press and focus. Mouse and keyboard both end in
 * cardClicked().
 */
#include "timeline_card_list.h"

#include <app/ui/emoji/emoji_glyph_cache.h>
#include <app/ui/focus_ring.h>
#include <app/ui/painted_items_accessible.h>
#include <app/ui/panel_icons.h>
#include <app/ui/style/theme.h>
#include <app/utils/text_elision.h>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace {

constexpr int titleLineHeight = 22;
constexpr int dateLineTop = 24;
constexpr int dateLineHeight = 16;

int textLeft(const QRect& card) {
    using Style = TimelineCardList::Style;
    return card.left() + Style::padding + Style::barWidth + Style::barGap;
}

// QRect::right() is left + width - 1, hence the + 1 to get the true edge.
int textWidth(const QRect& card) {
    return card.right() + 1 - TimelineCardList::Style::padding - textLeft(card);
}

} // namespace

TimelineCardList::TimelineCardList(QWidget* parent)
    : QWidget(parent) {
    // Without tracking, move events arrive only while a button is held, and hover would not work.
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
}

void TimelineCardList::setEntries(QList<TimelineEntry> entries) {
    m_entries = std::move(entries);
    m_hovered = noCard;
    // Forgetting the press keeps a release after a refresh from opening whichever event has moved
    // into that place.
    m_pressed = noCard;
    // The ring stays at its place in the list, on whatever card is there now.
    m_focused = m_entries.isEmpty() ? noCard : qMin(m_focused, int(m_entries.size()) - 1);
    // An empty list has no card to ring, so Tab passes over it.
    setFocusPolicy(m_entries.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
    setMinimumHeight(contentHeight());
    // Needs the new entries in place, since titles are stored by index.
    elideTitles();
    // m_hovered was reset directly above, so setHovered(noCard) returns early and would leave the
    // hand cursor on.
    unsetCursor();
    // The pointer may rest on a card that now shows another event.
    setHovered(underMouse() ? cardAt(mapFromGlobal(QCursor::pos())) : noCard);
    update();
}

// There is one gap fewer than cards: three cards take two margins, three heights and two spacings.
int TimelineCardList::contentHeight() const {
    if (m_entries.isEmpty())
        return 0;
    const auto n = int(m_entries.size());
    return 2 * Style::margin + n * Style::cardHeight + (n - 1) * Style::spacing;
}

// An index outside the list, such as noCard, gives a null rectangle, so callers can ask for the
// hovered or focused card without checking first.
QRect TimelineCardList::cardRect(int index) const {
    if (index < 0 || index >= m_entries.size())
        return {};
    const int top = Style::margin + index * (Style::cardHeight + Style::spacing);
    return {Style::margin, top, width() - 2 * Style::margin, Style::cardHeight};
}

int TimelineCardList::cardAt(QPoint point) const {
    // Points above the first card must go before the division: it truncates toward zero, so a
    // small negative offset would land on index 0.
    if (m_entries.isEmpty() || point.x() < Style::margin || point.x() >= width() - Style::margin ||
        point.y() < Style::margin)
        return noCard;
    const int step = Style::cardHeight + Style::spacing;
    const int index = (point.y() - Style::margin) / step;
    // What remains within one step tells card from gap: an offset of cardHeight or more lies in
    // the spacing below the card.
    const int offset = (point.y() - Style::margin) % step;
    if (index >= m_entries.size() || offset >= Style::cardHeight)
        return noCard;
    return index;
}

// Keeps one shortened title per entry, in the same order, so painting need not measure text. The
// result depends on the width, so it is redone after each resize as well as for new entries.
void TimelineCardList::elideTitles() {
    m_elidedTitles.clear();
    const QFontMetrics metrics(Theme::font(Style::titleSize, QFont::DemiBold));
    for (int i = 0; i < m_entries.size(); ++i) {
        const EventModel& event = m_entries[i].event;
        const int emojiWidth = event.emoji.isEmpty() ? 0 : Style::emojiBox + Style::emojiGap;
        // Must match the title rectangle in paintCard(), which starts after the emoji when there
        // is one. On a very narrow widget the difference can turn negative and is held at 0.
        const int available = textWidth(cardRect(i)) - emojiWidth;
        m_elidedTitles.append(TextElision::elideRight(metrics, event.title, qMax(0, available)));
    }
}

void TimelineCardList::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_entries.isEmpty()) {
        paintEmpty(painter);
        return;
    }
    // Only cards touching the exposed area are painted. The rectangle is widened because the
    // shadow reaches 1 pixel out at the sides and 3 below; the update() calls use the same
    // margins.
    for (int i = 0; i < m_entries.size(); ++i)
        if (cardRect(i).adjusted(-2, -2, 2, 4).intersects(event->rect()))
            paintCard(painter, i);
}

void TimelineCardList::paintCard(QPainter& painter, int index) {
    const TimelineEntry& entry = m_entries[index];
    const QRectF card = QRectF(cardRect(index));

    // A soft shadow: two faint layers just below the card.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::withAlpha(Theme::palette().shadow, 6));
    painter.drawRoundedRect(card.adjusted(-1, 0, 1, 3), Style::radius + 1, Style::radius + 1);
    painter.setBrush(Theme::withAlpha(Theme::palette().shadow, 10));
    painter.drawRoundedRect(card.adjusted(0, 1, 0, 1), Style::radius, Style::radius);

    const qreal borderWidth = entry.beginsToday ? 2 : 1;
    const QColor border = QColor::fromRgba(entry.beginsToday ? Theme::palette().accentLight
                                                             : Theme::palette().divider);
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(QColor::fromRgba(index == m_hovered ? Theme::palette().cardHovered
                                                         : Theme::palette().card));
    // A pen is centered on its path, so the outline moves inward by half its width to stay within
    // the card: 1 pixel for today's border of 2, and 0.5 for the others. The radius shrinks by as
    // much, which keeps the outer corner the same.
    const qreal inset = borderWidth / 2;
    painter.drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), Style::radius - inset,
                            Style::radius - inset);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(entry.color));
    painter.drawRoundedRect(QRectF(card.left() + Style::padding, card.top() + Style::padding,
                                   Style::barWidth, Style::barHeight),
                            2, 2);

    const QRect cardBox = cardRect(index);
    int x = textLeft(cardBox);
    const int top = cardBox.top() + Style::padding;
    if (!entry.event.emoji.isEmpty()) {
        const QPixmap glyph = EmojiGlyphCache::glyph(entry.event.emoji, Style::emojiSize,
                                                     Style::emojiBox, devicePixelRatioF());
        // Centers the glyph's box on the title line.
        painter.drawPixmap(x, top + (titleLineHeight - Style::emojiBox) / 2, glyph);
        x += Style::emojiBox + Style::emojiGap;
    }
    painter.setPen(QColor::fromRgba(Theme::palette().textPrimary));
    painter.setFont(Theme::font(Style::titleSize, QFont::DemiBold));
    // value() gives an empty string for an index out of range, where operator[] would not be
    // allowed.
    painter.drawText(QRect(x, top, cardBox.right() + 1 - Style::padding - x, titleLineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, m_elidedTitles.value(index));

    painter.setPen(QColor::fromRgba(entry.beginsToday ? Theme::palette().accent
                                                      : Theme::palette().textSecondary));
    painter.setFont(
        Theme::font(Style::dateSize, entry.beginsToday ? QFont::DemiBold : QFont::Normal));
    painter.drawText(
        QRect(textLeft(cardBox), top + dateLineTop, textWidth(cardBox), dateLineHeight),
        Qt::AlignLeft | Qt::AlignVCenter, entry.dateLine);
    // Painted last so that the card's own drawing can't cover the ring. m_focused outlives the
    // loss of focus, hence the check of hasFocus().
    if (index == m_focused && hasFocus())
        FocusRing::paint(painter, card, Style::radius);
}

void TimelineCardList::paintEmpty(QPainter& painter) {
    const QFontMetrics metrics(Theme::font(Style::emptyTextSize));
    const int gap = 12;
    const int blockHeight = Style::emptyIconSize + gap + metrics.height();
    // Icon, gap and text line are centered vertically as one block.
    const int top = (height() - blockHeight) / 2;
    QRectF icon(0, top, Style::emptyIconSize, Style::emptyIconSize);
    icon.moveLeft((width() - Style::emptyIconSize) / 2.0);
    PanelIcons::paintCalendarCheck(painter, icon, QColor::fromRgba(Theme::palette().textDisabled));
    painter.setPen(QColor::fromRgba(Theme::palette().textMuted));
    painter.setFont(Theme::font(Style::emptyTextSize));
    painter.drawText(QRect(0, top + Style::emptyIconSize + gap, width(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignVCenter, emptyText);
}

void TimelineCardList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elideTitles();
}

// Also keeps the cursor in step: a hand over a card, the default elsewhere.
void TimelineCardList::setHovered(int index) {
    if (index == m_hovered)
        return;
    // Repaint only the two cards whose look changes (with their shadows).
    update(cardRect(m_hovered).adjusted(-2, -2, 2, 4));
    m_hovered = index;
    update(cardRect(m_hovered).adjusted(-2, -2, 2, 4));
    if (m_hovered == noCard)
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
}

void TimelineCardList::mouseMoveEvent(QMouseEvent* event) {
    setHovered(cardAt(event->position().toPoint()));
}

void TimelineCardList::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(noCard);
}

// Only remembers the card; the click is decided on release, so sliding off to another card or into
// a gap cancels it.
void TimelineCardList::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton ? cardAt(event->position().toPoint()) : noCard;
}

void TimelineCardList::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = m_pressed;
    m_pressed = noCard;
    if (event->button() != Qt::LeftButton || pressed == noCard ||
        cardAt(event->position().toPoint()) != pressed)
        return;
    emit cardClicked(m_entries[pressed].event);
}

void TimelineCardList::keyPressEvent(QKeyEvent* event) {
    const int count = int(m_entries.size());
    switch (event->key()) {
    case Qt::Key_Up:
        // Stops at the first card instead of wrapping around.
        setFocusedCard(qMax(0, m_focused - 1));
        break;
    case Qt::Key_Down:
        // For an empty list count - 1 is -1, which setFocusedCard() ignores.
        setFocusedCard(qMin(count - 1, m_focused + 1));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_focused != noCard)
            emit cardClicked(m_entries[m_focused].event);
        break;
    default:
        QWidget::keyPressEvent(event);
        // Returning here skips accept(), so a key not handled by the list can still reach the
        // parent.
        return;
    }
    event->accept();
}

void TimelineCardList::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The first time, the ring goes to the first card. Later it returns to the card it was left
    // on, which only needs repainting.
    if (m_focused == noCard && !m_entries.isEmpty())
        setFocusedCard(0);
    else
        update(cardRect(m_focused).adjusted(-2, -2, 2, 4));
}

void TimelineCardList::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // hasFocus() is false by now, so this repaint removes the ring while m_focused keeps its
    // place.
    update(cardRect(m_focused).adjusted(-2, -2, 2, 4));
}

void TimelineCardList::setFocusedCard(int index) {
    if (index == m_focused || index < 0)
        return;
    // The old card must be repainted before m_focused changes, while its index is still known.
    update(cardRect(m_focused).adjusted(-2, -2, 2, 4));
    m_focused = index;
    const QRect card = cardRect(m_focused);
    update(card.adjusted(-2, -2, 2, 4));
    // The list scrolls inside the panel: bring the ringed card into view.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            // Aims at the card's center, with half its height plus the list margin around it, so
            // the whole card comes into view and not just its middle.
            area->ensureVisible(card.center().x(), card.center().y(), 0,
                                card.height() / 2 + Style::margin);
            // Only the nearest scroll area is moved.
            break;
        }
    // Comes after m_focused is set, so that focusedItem() already reports the new card.
    PaintedItemsAccessible::announceFocus(this, m_focused);
}
