#pragma once

#include <QFont>
#include <QPixmap>
#include <QString>

// Emoji drawn once into pixmaps and kept: laying out a colour emoji costs far more than
// drawing a pixmap, and the picker shows the same glyphs again on every scroll and open.
// Shared by all pickers of the process; used on the UI thread only.
namespace EmojiGlyphCache {

enum class Look { Colour, Muted };

// The colour emoji font at a size in logical pixels.
QFont font(int pixelSize);

// The glyph centred in a square of `box` logical pixels at the device pixel ratio.
// A muted glyph is grey, for inactive icons.
QPixmap glyph(const QString& text, int pixelSize, int box, qreal devicePixelRatio,
              Look look = Look::Colour);
bool contains(const QString& text, int pixelSize, int box, qreal devicePixelRatio,
              Look look = Look::Colour);

bool containsAll(const QStringList& texts, int pixelSize, int box, qreal devicePixelRatio);

// Draws the colour glyphs of `texts` that are not cached yet, in order, until `budgetMs`
// has passed. Returns whether all of them are cached.
bool prepare(const QStringList& texts, int pixelSize, int box, qreal devicePixelRatio,
             int budgetMs);

// Forgets every glyph (a benchmark measures a cold start with it).
void clear();

} // namespace EmojiGlyphCache
