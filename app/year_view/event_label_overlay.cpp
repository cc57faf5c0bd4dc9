/*
 * Picks the events that get a label on a day, sizes and stacks their boxes, and paints them.
 * buildLabelOverlay settles position and colours, while paintLabel lays out the text when a label
 * is first painted and keeps it in the label. The boxes are sized with labelFont, so painting has
 * to use that same font for the text to fit them.
 */
#include "event_label_overlay.h"

#include <app/models/event_colors.h>
#include <app/ui/emoji/emoji_glyph_cache.h>
#include <app/utils/date_format.h>
#include <app/year_view/grid_paint_cache.h>
#include <app/year_view/year_view_style.h>

#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <cmath>

using Style = YearViewStyle::Label;

QList<const ShownEvent*> EventLabelOverlay::chooseLabelEvents(const QDate& date,
                                                              EventsByDate::DayEvents events) {
    // Multi-day events go first and can use up the places: with two beginning today and two
    // single-day events, the limit of three leaves out the second single-day one. A multi-day
    // event that began earlier is skipped here.
    QList<const ShownEvent*> chosen;
    for (const ShownEvent* event : events)
        if (event->isMultiDay() && event->first == date && chosen.size() < Style::maxPerDay)
            chosen.append(event);
    for (const ShownEvent* event : events)
        if (!event->isMultiDay() && chosen.size() < Style::maxPerDay)
            chosen.append(event);
    return chosen;
}

const QFont& EventLabelOverlay::labelFont(qreal textSize, GridPaintCache& cache) {
    return cache.font(int(std::lround(textSize)), QFont::DemiBold);
}

qreal EventLabelOverlay::labelWidth(qreal textWidth, qreal cellSize) {
    // In cells 40 wide the box stays between 40 and 80, so a text of 100 gets 80 and is cut when
    // painted.
    return qBound(Style::minWidthCells * cellSize, textWidth + 2 * Style::paddingX,
                  Style::maxWidthCells * cellSize);
}

QList<EventLabelOverlay::Label>
EventLabelOverlay::buildLabelOverlay(const QDate& date, EventsByDate::DayEvents events,
                                     bool isLastColumn, qreal cellSize, qreal textSize,
                                     qreal labelHeight, const QPointF& anchor, qreal gridRight,
                                     const EventColors& colors, GridPaintCache& cache) {
    QList<Label> labels;
    const QFont& font = labelFont(textSize, cache);
    qreal top = anchor.y();
    for (const ShownEvent* event : chooseLabelEvents(date, events)) {
        const EventModel& model = *event->model;
        const qreal width = labelWidth(cache.labelWidth(model.emoji, model.title, font), cellSize);
        // With gridRight at 700, a label 60 wide starts at 640, so it grows leftwards instead of
        // running past the edge.
        const qreal left = isLastColumn ? gridRight - width : anchor.x();
        const QRgb fill = colors.eventColor(model);
        labels.append({event, date, QRectF(left, top, width, labelHeight), isLastColumn, fill,
                       EventColors::textColor(fill), std::nullopt});
        top += labelHeight + Style::gapBelow;
    }
    return labels;
}

void EventLabelOverlay::paintLabel(QPainter& painter, const Label& label, const QFont& font,
                                   GridPaintCache& cache, bool emojiAsPicture) {
    // The layout depends on the font and the box width and is not redone, so a change of either
    // needs newly built labels.
    if (!label.text) {
        const EventModel& model = *label.event->model;
        label.text =
            cache.label(model.emoji, model.title, font, label.rect.width() - 2 * Style::paddingX);
    }
    painter.fillRect(label.rect, QColor::fromRgba(label.fill));
    // The text was cut to the inner width, so it needs no clipping.
    const qreal left = label.rect.left() + Style::paddingX;
    const qreal centerY = label.rect.center().y();
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(label.textColor));
    if (emojiAsPicture)
        paintEmojiPicture(painter, label.event->model->emoji, font.pixelSize(),
                          QRectF(QPointF(left, label.rect.top()),
                                 QSizeF(label.text->emoji.size().width(), label.rect.height())));
    else
        painter.drawStaticText(QPointF(left, centerY - label.text->emoji.size().height() / 2),
                               label.text->emoji);
    painter.drawStaticText(
        QPointF(left + label.text->titleLeft, centerY - label.text->title.size().height() / 2),
        label.text->title);
}

void EventLabelOverlay::paintEmojiPicture(QPainter& painter, const QString& emoji, int pixelSize,
                                          const QRectF& slot) {
    if (emoji.isEmpty())
        return;
    // Sharp at the page's resolution, within reason: a label's emoji is a few millimetres.
    const qreal ratio = std::clamp(painter.deviceTransform().mapRect(QRectF(0, 0, 1, 1)).width(),
                                   1.0, maxPictureRatio);
    // The square box covers both the slot's width and the font size, rounded up: a slot 15.2 wide
    // at 14 pixels gives 16.
    const int box = qCeil(std::max(slot.width(), qreal(pixelSize)));
    const QPixmap glyph = EmojiGlyphCache::glyph(emoji, pixelSize, box, ratio);
    QRectF target(0, 0, box, box);
    target.moveCenter(slot.center());
    painter.drawPixmap(target, glyph, QRectF(glyph.rect()));
}

QString EventLabelOverlay::labelText(const EventModel& event) {
    return event.emoji + QLatin1Char(' ') + event.title;
}

QString EventLabelOverlay::tooltipText(const ShownEvent& event) {
    // Both ends count, so March 3 to March 5, two days apart, reads as 3 days.
    const QString second = event.isMultiDay()
                               ? QStringLiteral("%1 days").arg(event.first.daysTo(event.last) + 1)
                               : formatDateShort(event.first);
    return labelText(*event.model) + QLatin1Char('\n') + second;
}

QString EventLabelOverlay::formatDateShort(const QDate& date) {
    return formatDate(date, QStringLiteral("MMM d"));
}
