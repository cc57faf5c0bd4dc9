/*
 * Draws a small set of line icons with QPainter and wraps them, or an SVG renderer, in a QIcon
 * that is drawn afresh for the size asked for. When a pixmap is wanted, VectorEngine prepares a
 * transparent one and calls the paint() of its subclass. GlyphEngine goes on to
 * AuthIcons::paint(), which maps the 24-unit grid onto the target and picks the draw function. The
 * draw functions rely on the pen, empty brush and scale set there and use grid units throughout.
 */
#include "auth_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QSvgRenderer>
#include <memory>

namespace {

constexpr qreal grid = 24.0; // icons are designed on a 24-unit grid
constexpr qreal stroke = 1.8;
constexpr qreal disabledOpacity = 0.38;

// Two mirrored arcs that meet in the corners at x 1.8 and 22.2, centred on (12, 12) where
// drawEye() puts the iris.
QPainterPath eyeOutline() {
    QPainterPath path;
    path.moveTo(1.8, 12);
    path.cubicTo(4.2, 7.2, 7.8, 5, 12, 5);
    path.cubicTo(16.2, 5, 19.8, 7.2, 22.2, 12);
    path.cubicTo(19.8, 16.8, 16.2, 19, 12, 19);
    path.cubicTo(7.8, 19, 4.2, 16.8, 1.8, 12);
    path.closeSubpath();
    return path;
}

void drawMail(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
    const QPointF flap[] = {{3.6, 7}, {12, 12.8}, {20.4, 7}};
    p.drawPolyline(flap, 3);
}

void drawEye(QPainter& p) {
    p.drawPath(eyeOutline());
    p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
}

void drawEyeOff(QPainter& p) {
    // The eye with a gap cut around the slash, so the slash reads as a strike-through.
    const QLineF slash(3.5, 3.5, 20.5, 20.5);
    QPainterPath line;
    line.moveTo(slash.p1());
    line.lineTo(slash.p2());
    QPainterPathStroker gap;
    // The gap is 3 * 1.8 = 5.4 units wide; the slash fills the middle 1.8 and leaves 1.8 clear on
    // either side.
    gap.setWidth(stroke * 3);
    QPainterPath clip;
    clip.addRect(QRectF(0, 0, grid, grid));
    // The clip applies to the eye alone; it has to be gone before the slash is drawn, since the
    // slash lies inside the gap.
    p.save();
    p.setClipPath(clip.subtracted(gap.createStroke(line)));
    drawEye(p);
    p.restore();
    p.drawLine(slash);
}

void drawError(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 7.2), QPointF(12, 12.8));
    // The dot is filled rather than outlined, so the colour is read from the pen before the pen is
    // switched off.
    const QColor color = p.pen().color();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(12, 16.4), 1.15, 1.15);
    p.restore();
}

void drawClose(QPainter& p) {
    p.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
    p.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
}

void drawLetterG(QPainter& p) {
    QFont font(QStringLiteral("Roboto"));
    font.setFamilies({QStringLiteral("Roboto"), QStringLiteral("sans-serif")});
    // In grid units, not screen pixels: the painter's scale turns 19 into 38 on a 48 pixel icon.
    font.setPixelSize(19);
    font.setWeight(QFont::Bold);
    p.setFont(font);
    p.drawText(QRectF(0, 0, grid, grid), Qt::AlignCenter, QStringLiteral("G"));
}

// Renders into transparent pixmaps at the requested pixel ratio.
class VectorEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        // A 20x20 icon at scale 2 gets 40x40 device pixels. With the ratio set on the pixmap,
        // painting still uses 20x20 coordinates, which is why the rectangle below takes the
        // unscaled size.
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap's content is undefined, so it has to be cleared before painting.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }
};

class GlyphEngine : public VectorEngine {
public:
    GlyphEngine(AuthIcons::Glyph glyph, QColor color)
        : m_glyph(glyph)
        , m_color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        // Multiplied with the present opacity, so a painter already at 0.5 draws a disabled icon
        // at 0.5 * 0.38 = 0.19.
        if (mode == QIcon::Disabled)
            painter->setOpacity(painter->opacity() * disabledOpacity);
        AuthIcons::paint(*painter, m_glyph, rect, m_color);
        painter->restore();
    }
    QIconEngine* clone() const override { return new GlyphEngine(m_glyph, m_color); }

private:
    AuthIcons::Glyph m_glyph;
    QColor m_color;
};

// Clones share one renderer through the shared pointer, which keeps it alive as long as an engine
// uses it and avoids parsing the SVG again.
class SvgEngine : public VectorEngine {
public:
    explicit SvgEngine(std::shared_ptr<QSvgRenderer> renderer)
        : m_renderer(std::move(renderer)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        if (mode == QIcon::Disabled)
            painter->setOpacity(painter->opacity() * disabledOpacity);
        m_renderer->render(painter, QRectF(rect));
        painter->restore();
    }
    QIconEngine* clone() const override { return new SvgEngine(m_renderer); }

private:
    std::shared_ptr<QSvgRenderer> m_renderer;
};

} // namespace

namespace AuthIcons {

// The QIcon takes ownership of the engine.
QIcon icon(Glyph glyph, const QColor& color) {
    return QIcon(new GlyphEngine(glyph, color));
}

// The renderer must not be null, as painting uses it unchecked.
QIcon svgIcon(std::shared_ptr<QSvgRenderer> renderer) {
    return QIcon(new SvgEngine(std::move(renderer)));
}

void paint(QPainter& painter, Glyph glyph, const QRectF& rect, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    // On a 20 pixel target the scale is 20 / 24, so the 1.8 stroke comes out 1.5 pixels wide.
    // Width and height scale separately, so a target that is not square stretches the glyph.
    painter.scale(rect.width() / grid, rect.height() / grid);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::Mail:
        drawMail(painter);
        break;
    case Glyph::Eye:
        drawEye(painter);
        break;
    case Glyph::EyeOff:
        drawEyeOff(painter);
        break;
    case Glyph::Error:
        drawError(painter);
        break;
    case Glyph::Close:
        drawClose(painter);
        break;
    case Glyph::LetterG:
        drawLetterG(painter);
        break;
    }
    painter.restore();
}

} // namespace AuthIcons
