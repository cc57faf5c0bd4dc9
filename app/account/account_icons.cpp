/*
 * Draws the account icons as vector shapes on a 24-unit grid that is scaled to the box the caller
 * gives. paint() builds a Grid for the box and picks the drawing routine, which asks the Grid for
 * points, lengths and pens, so strokes scale along with the shapes. icon() runs paint() into
 * pixmaps at two densities, and iconLabel() puts the denser one into a label. Nothing is cached:
 * each call draws again.
 */
#include "account_icons.h"

#include <app/ui/style/theme.h>

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace AccountIcons {

namespace {

// Maps the 24-unit grid of Material symbols onto the box.
class Grid {
public:
    explicit Grid(const QRectF& box)
        : m_box(box) {}

    // Scales each axis on its own and adds the box's corner. In a 48 by 48 box at (10, 10), grid
    // point (12, 6) lands on (34, 22).
    QPointF at(qreal x, qreal y) const {
        return {m_box.left() + m_box.width() * x / 24.0, m_box.top() + m_box.height() * y / 24.0};
    }
    // Lengths follow the box's width alone, so circles stay round, but they match the vertical
    // positions from at() only in a square box. In a box 48 wide, 2 units become 4.
    qreal len(qreal units) const { return m_box.width() * units / 24.0; }
    QRectF rect(qreal x, qreal y, qreal w, qreal h) const { return {at(x, y), at(x + w, y + h)}; }
    QPen pen(const QColor& color, qreal width = 2.0) const {
        QPen p(color, len(width));
        p.setCapStyle(Qt::RoundCap);
        p.setJoinStyle(Qt::RoundJoin);
        return p;
    }
    // Takes points in grid units and leaves the path open; a caller that wants a closed outline
    // repeats the first point at the end. An empty list gives an empty path.
    QPainterPath polyline(std::initializer_list<QPointF> points) const {
        QPainterPath path;
        bool first = true;
        for (const QPointF& p : points) {
            if (first)
                path.moveTo(at(p.x(), p.y()));
            else
                path.lineTo(at(p.x(), p.y()));
            first = false;
        }
        return path;
    }

private:
    QRectF m_box;
};

void paintGear(QPainter& p, const Grid& g, const QColor& c) {
    // Eight rounded teeth around a ring, with the hub left open.
    constexpr int teeth = 8;
    constexpr qreal outer = 9.6;
    constexpr qreal inner = 7.2;
    QPainterPath path;
    for (int i = 0; i < teeth * 4; ++i) {
        // 32 points lie 11.25 degrees apart, shifted back by half a step. Points 0 and 1 fall at
        // -5.625 and +5.625 degrees, which centres the first tooth on 0 degrees and the next on
        // 45.
        const qreal angle = (i - 0.5) * M_PI * 2 / (teeth * 4);
        // Of every four points, two lie on the outer radius and form the tooth's tip, and two lie
        // on the inner radius and form the gap.
        const qreal radius = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
        const QPointF point = g.at(12 + radius * qCos(angle), 12 + radius * qSin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    p.setPen(g.pen(c, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.drawEllipse(g.at(12, 12), g.len(3), g.len(3));
}

void paintLogout(QPainter& p, const Grid& g, const QColor& c) {
    p.setPen(g.pen(c));
    p.setBrush(Qt::NoBrush);
    p.drawPath(g.polyline({{10, 4}, {5.5, 4}, {4, 5.5}, {4, 18.5}, {5.5, 20}, {10, 20}}));
    p.drawLine(g.at(10, 12), g.at(20, 12));
    p.drawPath(g.polyline({{16, 8}, {20, 12}, {16, 16}}));
}

void paintPerson(QPainter& p, const Grid& g, const QColor& c) {
    // This icon is a solid fill; without a pen its edge is not widened by a stroke.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(g.at(12, 8), g.len(4), g.len(4));
    QPainterPath shoulders;
    shoulders.moveTo(g.at(4, 20));
    shoulders.lineTo(g.at(4, 18));
    shoulders.cubicTo(g.at(4, 15.3), g.at(9.3, 14), g.at(12, 14));
    shoulders.cubicTo(g.at(14.7, 14), g.at(20, 15.3), g.at(20, 18));
    shoulders.lineTo(g.at(20, 20));
    shoulders.closeSubpath();
    p.drawPath(shoulders);
}

void paintCalendar(QPainter& p, const Grid& g, const QColor& c) {
    p.setPen(g.pen(c, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(g.rect(3.5, 5, 17, 15.5), g.len(2.2), g.len(2.2));
    p.drawLine(g.at(3.5, 9.5), g.at(20.5, 9.5));
    p.drawLine(g.at(8, 3), g.at(8, 6.5));
    p.drawLine(g.at(16, 3), g.at(16, 6.5));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Three columns by two rows give six day dots, filled without an outline so that their radius
    // stays exactly 1.05 units.
    for (qreal x : {8.0, 12.0, 16.0})
        for (qreal y : {13.2, 16.8})
            p.drawEllipse(g.at(x, y), g.len(1.05), g.len(1.05));
}

// A tray with an arrow going into it (import) or coming out of it (export).
void paintTray(QPainter& p, const Grid& g, const QColor& c, bool into) {
    p.setPen(g.pen(c, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(g.polyline({{4, 14}, {4, 20}, {20, 20}, {20, 14}}));
    // The shaft is the same in both directions; only the head changes ends, with its tip at y 15
    // for import and at y 3.5 for export.
    p.drawLine(g.at(12, 3.5), g.at(12, 15));
    p.drawPath(into ? g.polyline({{7.5, 10.5}, {12, 15}, {16.5, 10.5}})
                    : g.polyline({{7.5, 8}, {12, 3.5}, {16.5, 8}}));
}

void paintPrinter(QPainter& p, const Grid& g, const QColor& c) {
    p.setPen(g.pen(c, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(g.polyline({{7, 8}, {7, 3.5}, {17, 3.5}, {17, 8}}));
    p.drawRoundedRect(g.rect(3.5, 8, 17, 9), g.len(1.8), g.len(1.8));
    // The sheet is filled with the card colour to hide the part of the printer's lower edge behind
    // it: the body ends at y 17, while the sheet runs from 13.5 to 20.5. The fill is opaque, so it
    // blends in only on a card-coloured background.
    p.setBrush(QColor::fromRgba(Theme::palette().card));
    p.drawRect(g.rect(7, 13.5, 10, 7));
}

void paintMarkInCircle(QPainter& p, const Grid& g, const QColor& c, bool info) {
    p.setPen(g.pen(c, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(g.at(12, 12), g.len(9), g.len(9));
    p.setPen(g.pen(c, 2.0));
    // The two marks mirror each other: for info the dot sits at 7.9 above a bar from 11 to 16.5,
    // for an error the bar runs from 7.5 to 12.8 above a dot at 16.1.
    const qreal dotY = info ? 7.9 : 16.1;
    const qreal barFrom = info ? 11 : 7.5;
    const qreal barTo = info ? 16.5 : 12.8;
    p.drawLine(g.at(12, barFrom), g.at(12, barTo));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(g.at(12, dotY), g.len(1.25), g.len(1.25));
}

void paintWarning(QPainter& p, const Grid& g, const QColor& c) {
    p.setPen(g.pen(c, 1.8));
    p.setBrush(Qt::NoBrush);
    // The last point repeats the first to close the triangle; the pen's round caps and joins
    // soften all three corners.
    p.drawPath(g.polyline({{12, 3.2}, {21.6, 19.8}, {2.4, 19.8}, {12, 3.2}}));
    p.setPen(g.pen(c, 2.0));
    p.drawLine(g.at(12, 9.2), g.at(12, 13.6));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(g.at(12, 16.8), g.len(1.2), g.len(1.2));
}

void paintEye(QPainter& p, const Grid& g, const QColor& c, bool struck) {
    p.setPen(g.pen(c, 1.8));
    p.setBrush(Qt::NoBrush);
    QPainterPath lids;
    lids.moveTo(g.at(2, 12));
    // The control points at 6.5 and 17.5 are not reached: the lids peak at y 7.875 and 16.125 in
    // the middle, which leaves room for the iris from 9 to 15.
    lids.cubicTo(g.at(5, 6.5), g.at(19, 6.5), g.at(22, 12));
    lids.cubicTo(g.at(19, 17.5), g.at(5, 17.5), g.at(2, 12));
    p.drawPath(lids);
    p.drawEllipse(g.at(12, 12), g.len(3), g.len(3));
    if (struck)
        p.drawLine(g.at(4, 4), g.at(20, 20));
}

} // namespace

void paint(QPainter& painter, Icon icon, const QRectF& box, const QColor& color) {
    // Paired with restore() at the end, so the pen, brush and render hint set here do not leak
    // into the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const Grid g(box);
    switch (icon) {
    case Icon::Gear:
        paintGear(painter, g, color);
        break;
    case Icon::Logout:
        paintLogout(painter, g, color);
        break;
    case Icon::Person:
        paintPerson(painter, g, color);
        break;
    case Icon::Calendar:
        paintCalendar(painter, g, color);
        break;
    case Icon::Info:
        paintMarkInCircle(painter, g, color, true);
        break;
    case Icon::Error:
        paintMarkInCircle(painter, g, color, false);
        break;
    case Icon::Warning:
        paintWarning(painter, g, color);
        break;
    case Icon::Eye:
        paintEye(painter, g, color, false);
        break;
    case Icon::EyeOff:
        paintEye(painter, g, color, true);
        break;
    case Icon::Close:
        painter.setPen(g.pen(color));
        painter.drawLine(g.at(6, 6), g.at(18, 18));
        painter.drawLine(g.at(18, 6), g.at(6, 18));
        break;
    case Icon::ChevronDown:
        painter.setPen(g.pen(color));
        painter.drawPath(g.polyline({{7, 9.5}, {12, 14.5}, {17, 9.5}}));
        break;
    case Icon::Import:
    case Icon::Export:
        paintTray(painter, g, color, icon == Icon::Import);
        break;
    case Icon::Print:
        paintPrinter(painter, g, color);
        break;
    case Icon::Check:
        painter.setPen(g.pen(color, 2.2));
        painter.drawPath(g.polyline({{5, 12.5}, {9.5, 17}, {19, 7.5}}));
        break;
    }
    painter.restore();
}

QIcon icon(Icon which, const QColor& color, int size) {
    QIcon result;
    for (qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * ratio);
        // Set before the painter starts, so both passes draw in the same logical box. For size 20
        // the pixmaps are 20 and 40 pixels wide, yet paint() gets a 20 by 20 box each time.
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter, which, QRectF(0, 0, size, size), color);
        // Painting has to finish before the icon takes its copy of the pixmap.
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

QLabel* iconLabel(Icon which, const QColor& color, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    // Asks for the double-density pixmap whatever the screen is; the scaled contents then fit it
    // to the label's fixed size.
    label->setPixmap(icon(which, color, size).pixmap(QSize(size, size), 2.0));
    label->setScaledContents(true);
    return label;
}

} // namespace AccountIcons
