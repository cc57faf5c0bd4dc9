#pragma once

#include <app/year_view/events_by_date.h>
#include <app/year_view/grid_paint_cache.h>

#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

class EventColors;
class QPainter;

// The short coloured labels laid over a month grid's cells: one on the day an event begins,
// at most three a day. Decides which events get a label and where each label goes, and
// paints them; the month grid hit-tests and shows tooltips with what it returns.
class EventLabelOverlay {
public:
    struct Label {
        const ShownEvent* event = nullptr;
        QDate date;
        QRectF rect;
        bool alignedRight = false; // in the last column, the stack hangs leftwards
        // Worked out once, when the labels are built, so that painting looks nothing up.
        QRgb fill = 0;
        QRgb textColor = 0;
        // Laid out at the label's first paint: a month scrolling into view shows only a
        // few of its labels at first.
        mutable std::optional<GridPaintCache::LabelText> text;
    };

    // The events labelled on `date`: multi-day events beginning that day, then single-day
    // events, each group in store order; at most three.
    static QList<const ShownEvent*> chooseLabelEvents(const QDate& date,
                                                      EventsByDate::DayEvents events);
    // The labels of one day, stacked down from `anchor` (the day's column, lifted above its
    // cell). In the last column they end at `gridRight` instead.
    static QList<Label> buildLabelOverlay(const QDate& date, EventsByDate::DayEvents events,
                                          bool isLastColumn, qreal cellSize, qreal textSize,
                                          qreal labelHeight, const QPointF& anchor, qreal gridRight,
                                          const EventColors& colors, GridPaintCache& cache);
    // A label's box width: its text plus inner space, kept between one and two cells.
    static qreal labelWidth(qreal textWidth, qreal cellSize);

    // `font` is labelFont's: the grid sets it once for all its labels. With
    // `emojiAsPicture` the emoji is drawn as an image, for a PDF that cannot hold the colour
    // font.
    static void paintLabel(QPainter& painter, const Label& label, const QFont& font,
                           GridPaintCache& cache, bool emojiAsPicture = false);
    static const QFont& labelFont(qreal textSize, GridPaintCache& cache);

    static QString labelText(const EventModel& event);
    // Two lines: emoji and title; then the number of days, or the day of a one-day event.
    static QString tooltipText(const ShownEvent& event);
    // "Mar 5".
    static QString formatDateShort(const QDate& date);

private:
    // Device pixels per logical pixel of an emoji picture, at most.
    static constexpr qreal maxPictureRatio = 8;
    // The colour emoji as an image, centred in `slot`.
    static void paintEmojiPicture(QPainter& painter, const QString& emoji, int pixelSize,
                                  const QRectF& slot);
};
