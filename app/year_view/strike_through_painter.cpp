/*
 * Draws one antialiased slanting line across the given area, with colour, opacity, width and end
 * heights taken from the theme and the year view's style.
 */
#include "strike_through_painter.h"

#include <app/ui/style/theme.h>
#include <app/year_view/year_view_style.h>

#include <QPainter>
#include <QPen>

void StrikeThroughPainter::paint(QPainter& painter, const QRectF& area) const {
    using Cell = YearViewStyle::DayCell;
    const QPen pen(Theme::withOpacity(Theme::palette().textMuted, Cell::strikeOpacity),
                   Cell::strikeWidth);
    // The antialiasing and the pen stay set on the caller's painter afterwards.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen);
    painter.drawLine(QPointF(area.left(), area.top() + Cell::strikeFrom * area.height()),
                     QPointF(area.right(), area.top() + Cell::strikeTo * area.height()));
}
