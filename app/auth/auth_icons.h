#pragma once

#include <QColor>
#include <QIcon>
#include <memory>

class QPainter;
class QRectF;
class QSvgRenderer;

// The small line icons of the sign-in screen, drawn as vectors so they stay sharp at any
// pixel ratio. A disabled icon is drawn at 38% opacity, as Material does.
namespace AuthIcons {

enum class Glyph { Mail, Eye, EyeOff, Error, Close, LetterG };

QIcon icon(Glyph glyph, const QColor& color);
void paint(QPainter& painter, Glyph glyph, const QRectF& rect, const QColor& color);

// An icon that draws a decoded SVG document; the renderer is shared, not copied.
QIcon svgIcon(std::shared_ptr<QSvgRenderer> renderer);

} // namespace AuthIcons
