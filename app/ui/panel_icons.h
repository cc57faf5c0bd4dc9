#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The line icons of the side panels and the calendar dialog, drawn as strokes on a 24-unit
// grid so they stay sharp at any size. Each fills the given square box.
namespace PanelIcons {
// A rising line through four dots: the Timeline's mark.
void paintTimeline(QPainter& painter, const QRectF& box, const QColor& color);
// A calendar page with a tick: nothing is planned.
void paintCalendarCheck(QPainter& painter, const QRectF& box, const QColor& color);
void paintPlus(QPainter& painter, const QRectF& box, const QColor& color);
// An outlined pencil: edit.
void paintPencil(QPainter& painter, const QRectF& box, const QColor& color);
// A cross: close.
void paintClose(QPainter& painter, const QRectF& box, const QColor& color);
} // namespace PanelIcons
