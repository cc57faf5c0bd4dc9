#pragma once

#include <app/year_view/events_by_date.h>

#include <QColor>
#include <QDate>
#include <QRectF>
#include <optional>

class EventColors;
class GridPaintCache;
class QPainter;

// One square day of a month grid. The grid fills one in for each day it paints or tests
// (hover and press come from the grid's per-cell state); the cell decides its colours,
// layers and marks and paints them. It is a painter, not a widget.
struct DesktopDayCell {
    QDate date;
    int day = 0;
    qreal cellSize = 0;
    bool isToday = false;
    bool isPast = false;
    bool isWeekend = false;
    bool isSelected = false;
    bool isSelectionStart = false;
    bool isSelecting = false;
    bool isFocused = false;
    bool isHovered = false;
    bool isPressed = false;
    EventsByDate::DayEvents events; // every shown event covering the day, in store order

    // The band of the day's first multi-day event: which side edges it closes.
    struct Band {
        const ShownEvent* event = nullptr;
        bool leftEdge = false;  // the event begins on this day
        bool rightEdge = false; // the event ends on this day
        qreal width = 0;
    };

    QColor backgroundColor() const;
    const ShownEvent* firstMultiDayEvent() const;
    const ShownEvent* firstSingleDayEvent() const;
    std::optional<Band> band() const;
    // "+N" for the events beyond two, or empty.
    QString badgeText() const;
    bool showsStrike() const { return isPast && !isSelected && !isSelectionStart; }
    bool showsTodayCircle() const { return isToday && !isSelected && !isSelectionStart; }
    QColor dayNumberColor() const;
    // The part of `cell` inside the band's edges, where the layers below the band go.
    QRectF contentRect(const QRectF& cell) const;

    void paint(QPainter& painter, const QRectF& cell, const EventColors& colors,
               GridPaintCache& cache) const;

private:
    void buildCell(QPainter& painter, const QRectF& content, const EventColors& colors,
                   GridPaintCache& cache) const;
    void wrapWithEventBorder(QPainter& painter, const QRectF& cell, const Band& band,
                             const EventColors& colors) const;
    void buildDayNumber(QPainter& painter, const QRectF& content, qreal circleSize, qreal textSize,
                        GridPaintCache& cache) const;
    void paintBadge(QPainter& painter, const QRectF& content, GridPaintCache& cache) const;
};
