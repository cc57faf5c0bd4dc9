#pragma once

class QPainter;
class QRectF;

// The stroke across a past day: from the left edge at 30 % of the height to the right edge
// at 70 %, thin and faint.
class StrikeThroughPainter {
public:
    void paint(QPainter& painter, const QRectF& area) const;
};
