/*
 * Keeps fonts and laid-out texts in two hashes, so that drawing the same text again costs a
 * lookup. Fonts are keyed by size, weight and spacing; texts by their characters, that font key
 * and a width limit. text() and fitted() share one hash and its bound.
 */
#include "grid_text_cache.h"

#include <app/utils/theme.h>

#include <QFontMetricsF>
#include <cmath>

namespace {
// Enough for every label of several loaded years; past it the cache starts again.
constexpr qsizetype maxTexts = 50000;
} // namespace

const QFont& GridTextCache::font(int pixelSize, QFont::Weight weight, qreal letterSpacing) {
    // Spacing is stored as a whole number, 0.25 as 25, so keys compare exactly.
    const FontKey key{pixelSize, int(weight), int(std::lround(letterSpacing * 100))};
    auto found = m_fonts.constFind(key);
    if (found != m_fonts.cend())
        return *found;
    QFont font = Theme::font(pixelSize, weight);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    // The reference points into the hash, and a later insertion may move its contents. Do not hold
    // it across a call that may add another font.
    return *m_fonts.insert(key, font);
}

GridTextCache::FontKey GridTextCache::keyOf(const QFont& font) {
    const qreal spacing =
        font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0;
    // Must round as font() does. Fonts that differ in something else, such as family or italics,
    // would share a key.
    return {font.pixelSize(), int(font.weight()), int(std::lround(spacing * 100))};
}

QStaticText GridTextCache::text(const QString& text, const QFont& font) {
    const TextKey key{text, keyOf(font), -1};
    auto found = m_texts.constFind(key);
    if (found != m_texts.cend())
        return found->text;
    // Has to come before the insertion, or clearing could drop the entry about to be returned.
    keepBounded();
    QStaticText prepared(text);
    prepared.setTextFormat(Qt::PlainText);
    prepared.setPerformanceHint(QStaticText::AggressiveCaching);
    prepared.prepare(QTransform(), font);
    return m_texts.insert(key, {prepared, prepared.size().width()})->text;
}

GridTextCache::Fitted GridTextCache::fitted(const QString& text, const QFont& font,
                                            qreal maxWidth) {
    // The key's whole-pixel width is also the one used for cutting, so widths of 80.2 and 80.9 can
    // share an entry cut to 80. A width of zero or more never yields text()'s -1.
    const TextKey key{text, keyOf(font), int(std::floor(maxWidth))};
    auto found = m_texts.constFind(key);
    if (found != m_texts.cend())
        return *found;
    keepBounded();
    const QFontMetricsF metrics(font);
    const qreal natural = metrics.horizontalAdvance(text);
    const QString shown =
        natural <= key.maxWidth ? text : metrics.elidedText(text, Qt::ElideRight, key.maxWidth);
    QStaticText prepared(shown);
    prepared.setTextFormat(Qt::PlainText);
    prepared.setPerformanceHint(QStaticText::AggressiveCaching);
    prepared.prepare(QTransform(), font);
    return *m_texts.insert(key, {prepared, natural});
}

void GridTextCache::keepBounded() {
    if (m_texts.size() >= maxTexts)
        m_texts.clear();
}
