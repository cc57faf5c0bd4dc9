/*
 * Paints the upcoming events as a narrow strip and turns a left click on it into clicked().
 * Nothing is cached: entries() filters the provider's events anew on each paint, so a change of
 * events or of the day needs only a repaint. A click is a press and a release of the left button,
 * with m_pressed carrying the state between the two handlers.
 */
#include "collapsed_sidebar.h"

#include <app/providers/events_provider.h>
#include <app/timeline/timeline_entries.h>
#include <app/ui/emoji/emoji_glyph_cache.h>
#include <app/ui/style/theme.h>
#include <app/utils/clock.h>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {
constexpr int chevronTop = 12;
constexpr int chevronSize = 16;
constexpr int firstEntryTop = 44;
constexpr int entryHeight = 44;
constexpr int emojiSize = 16;
constexpr int dayTextSize = 11;
} // namespace

CollapsedSidebar::CollapsedSidebar(EventsProvider& events, QWidget* parent)
    : QWidget(parent)
    , m_events(events) {
    setObjectName(QStringLiteral("sidebar-collapsed"));
    setFixedWidth(stripWidth);
    setCursor(Qt::PointingHandCursor);
    // QWidget::update is overloaded; qOverload<> picks the version without arguments.
    connect(&m_events, &EventsProvider::changed, this, qOverload<>(&QWidget::update));
    // Which entry counts as today depends on the date, so the strip must repaint at a day change
    // even if no event changed.
    connect(&Clock::instance(), &Clock::dayChanged, this, qOverload<>(&QWidget::update));
}

// The date is read once, so the filter and the isToday flags agree even if midnight passes during
// the call.
QList<CollapsedSidebar::Entry> CollapsedSidebar::entries() const {
    const QDate today = Clock::today();
    QList<Entry> entries;
    const QList<EventModel> upcoming = TimelineEntries::upcomingEvents(
        m_events.upcomingEvents(), m_events.selectedCalendarIds(), today);
    // mid() copes with a list shorter than maxEvents and returns what there is.
    for (const EventModel& event : upcoming.mid(0, maxEvents))
        entries.append(
            {event.emoji, QString::number(event.startDay().day()), event.startDay() == today});
    return entries;
}

void CollapsedSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor::fromRgba(Theme::palette().surfaceContainerLow));
    // The one-pixel left border goes on after the background, which would otherwise cover it.
    painter.fillRect(QRect(0, 0, 1, height()), QColor::fromRgba(Theme::palette().outlineVariant));
    const qreal centerX = width() / 2.0;
    paintChevron(painter, QPointF(centerX, chevronTop + chevronSize / 2.0));

    const QList<Entry> shown = entries();
    if (shown.isEmpty()) {
        paintEmptyIcon(painter, QPointF(centerX, firstEntryTop + entryHeight / 2.0));
        return;
    }
    const QFont emojiFont = EmojiGlyphCache::font(emojiSize);
    const QFont dayFont = Theme::font(dayTextSize, QFont::Medium);
    const QFont todayFont = Theme::font(dayTextSize, QFont::Bold);
    // Each row takes 44 pixels: 22 for the emoji, 14 for the day and 8 left free. The first starts
    // at 44, the second at 88.
    int top = firstEntryTop;
    for (const Entry& entry : shown) {
        painter.setFont(emojiFont);
        painter.setPen(QColor::fromRgba(Theme::palette().onSurface));
        painter.drawText(QRectF(0, top, width(), 22), Qt::AlignCenter, entry.emoji);
        painter.setFont(entry.isToday ? todayFont : dayFont);
        painter.setPen(QColor::fromRgba(entry.isToday ? Theme::palette().accent
                                                      : Theme::palette().textSecondary));
        painter.drawText(QRectF(0, top + 22, width(), 14), Qt::AlignCenter, entry.day);
        top += entryHeight;
    }
}

// The tip lies left of both ends, at x -2 against 3, so the chevron points left.
void CollapsedSidebar::paintChevron(QPainter& painter, const QPointF& center) const {
    QPainterPath chevron;
    chevron.moveTo(center + QPointF(3, -5));
    chevron.lineTo(center + QPointF(-2, 0));
    chevron.lineTo(center + QPointF(3, 5));
    painter.setPen(QPen(QColor::fromRgba(Theme::palette().onSurfaceVariant), 2, Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(chevron);
}

void CollapsedSidebar::paintEmptyIcon(QPainter& painter, const QPointF& center) const {
    // A calendar page with a tick.
    const QColor color = QColor::fromRgba(Theme::palette().textDisabled);
    const QRectF page(center.x() - 9, center.y() - 8, 18, 17);
    painter.setPen(QPen(color, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(page, 2.5, 2.5);
    painter.drawLine(QPointF(page.left(), page.top() + 5), QPointF(page.right(), page.top() + 5));
    painter.drawLine(QPointF(page.left() + 5, page.top() - 2.5),
                     QPointF(page.left() + 5, page.top() + 1.5));
    painter.drawLine(QPointF(page.right() - 5, page.top() - 2.5),
                     QPointF(page.right() - 5, page.top() + 1.5));
    QPainterPath tick;
    tick.moveTo(center + QPointF(-4, 3.5));
    tick.lineTo(center + QPointF(-1, 6.5));
    tick.lineTo(center + QPointF(4.5, 1));
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
}

void CollapsedSidebar::mousePressEvent(QMouseEvent* event) {
    // A press with another button clears the flag, so a later left release does not count as a
    // click.
    m_pressed = event->button() == Qt::LeftButton;
}

void CollapsedSidebar::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the strip cancels the click.
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->pos());
    // Cleared before the signal goes out, so slots see the press as finished.
    m_pressed = false;
    if (click)
        emit clicked();
}
