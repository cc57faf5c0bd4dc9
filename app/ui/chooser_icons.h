#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The small line icons of the editor choosers, drawn as strokes so they stay sharp at any
// scale. Each fills the given square box.
namespace ChooserIcons {
void paintCalendar(QPainter& painter, const QRectF& box, const QColor& color);
// Up-and-down chevrons: the control opens a list.
void paintUnfold(QPainter& painter, const QRectF& box, const QColor& color);
// A single chevron pointing left (back) or right (forward).
void paintChevron(QPainter& painter, const QRectF& box, const QColor& color, bool forward);
void paintCheck(QPainter& painter, const QRectF& box, const QColor& color, qreal lineWidth);
} // namespace ChooserIcons
