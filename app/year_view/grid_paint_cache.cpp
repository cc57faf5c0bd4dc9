/*
 * Keeps laid-out texts, font metrics, label widths and badge pictures in hash tables, keyed by
 * text and by the font's size, weight and spacing. A label is built in steps that are each looked
 * up first: label() needs labelWidths(), which needs measured(), which lays out missing text with
 * prepare(). Colour is no part of the text keys, because the painter's pen supplies it when
 * drawing; badges have their colours baked in and are dropped when the theme's palette changes.
 */
#include "grid_paint_cache.h"

#include <app/ui/style/theme.h>
#include <app/utils/text_elision.h>
#include <app/year_view/year_view_style.h>

#include <QPainter>

#include <cmath>

namespace {
// Enough for every label of several loaded years; past it the cache starts again.
constexpr qsizetype maxEntries = 50000;
} // namespace

// Spacing is rounded to whole hundredths for the key (0.5 becomes 50), so tiny floating-point
// differences do not make new entries. The reference points into `m_fonts`, which may move its
// entries when it grows, so use it before asking for a font not yet held.
const QFont& GridPaintCache::font(int pixelSize, QFont::Weight weight, qreal letterSpacing) {
    const FontKey key{pixelSize, int(weight), int(std::lround(letterSpacing * 100))};
    auto found = m_fonts.constFind(key);
    if (found != m_fonts.cend())
        return *found;
    QFont font = Theme::font(pixelSize, weight);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return *m_fonts.insert(key, font);
}

// Gives the same key that font() stored the font under. A font without absolute spacing counts as
// 0, which matches font() leaving the spacing unset. The family is not in the key, so fonts that
// differ only in family would share entries.
GridPaintCache::FontKey GridPaintCache::keyOf(const QFont& font) {
    const qreal spacing =
        font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0;
    return {font.pixelSize(), int(font.weight()), int(std::lround(spacing * 100))};
}

const QFontMetricsF& GridPaintCache::metrics(const QFont& font) {
    const FontKey key = keyOf(font);
    auto found = m_metrics.constFind(key);
    if (found != m_metrics.cend())
        return *found;
    return *m_metrics.insert(key, QFontMetricsF(font));
}

QStaticText GridPaintCache::prepare(const QString& text, const QFont& font) {
    QStaticText prepared(text);
    // Without this QStaticText guesses the format, and a title containing tags would be laid out
    // as rich text.
    prepared.setTextFormat(Qt::PlainText);
    prepared.setPerformanceHint(QStaticText::AggressiveCaching);
    // Laid out now for an untransformed painter, so drawing with the same font needs no new
    // layout.
    prepared.prepare(QTransform(), font);
    return prepared;
}

const GridPaintCache::Measured& GridPaintCache::measured(const QString& text, const QFont& font) {
    const TextKey key{text, {}, keyOf(font), -1};
    auto found = m_texts.constFind(key);
    if (found != m_texts.cend())
        return *found;
    // Room is made before the insertion: clearing afterwards would destroy the entry whose
    // reference is returned.
    keepBounded();
    const QStaticText prepared = prepare(text, font);
    return *m_texts.insert(key, {prepared, prepared.size().width()});
}

QStaticText GridPaintCache::text(const QString& text, const QFont& font) {
    return measured(text, font).text;
}

QStaticText GridPaintCache::number(int value, const QFont& font) {
    QList<QStaticText>& numbers = m_numbers[keyOf(font)];
    // The list index is the number itself, so gaps are filled: asking for 17 first prepares 0 to
    // 17, and a later 5 is ready. `value` must not be negative.
    while (numbers.size() <= value)
        numbers.append(prepare(QString::number(numbers.size()), font));
    return numbers.at(value);
}

const GridPaintCache::LabelWidths&
GridPaintCache::labelWidths(const QString& emoji, const QString& fullTitle, const QFont& font) {
    // A label is never wider than a few cells: the start of a long title is all it shows.
    const QString title = TextElision::shownPart(fullTitle);
    const TextKey key{emoji, title, keyOf(font), -1};
    auto found = m_labelWidths.constFind(key);
    if (found != m_labelWidths.cend())
        return *found;
    keepBounded();
    const QFontMetricsF& fontMetrics = metrics(font);
    // The parts are measured apart, as they are drawn: an emoji 14 wide and a space of 3 put the
    // title at 17.
    const qreal titleLeft =
        measured(emoji, font).width + fontMetrics.horizontalAdvance(QLatin1Char(' '));
    return *m_labelWidths.insert(key, {titleLeft, fontMetrics.horizontalAdvance(title)});
}

qreal GridPaintCache::labelWidth(const QString& emoji, const QString& title, const QFont& font) {
    const LabelWidths& widths = labelWidths(emoji, title, font);
    return widths.titleLeft + widths.titleWidth;
}

GridPaintCache::LabelText GridPaintCache::label(const QString& emoji, const QString& fullTitle,
                                                const QFont& font, qreal maxWidth) {
    const QString title = TextElision::shownPart(fullTitle);
    // Rounded up: a label fitted to its text's fractional width (on paper, where glyphs are
    // not hinted to whole pixels) shows all of it.
    const TextKey key{emoji, title, keyOf(font), int(std::ceil(maxWidth))};
    auto found = m_labels.constFind(key);
    if (found != m_labels.cend())
        return *found;
    const LabelWidths widths = labelWidths(emoji, title, font);
    // For a `maxWidth` of 52.3 the key holds 53; with the title at 17, 36 is left, so a title 60
    // wide is cut. With no room left, only the emoji shows. The natural width stays 77, so callers
    // can still tell the full size.
    const qreal room = key.maxWidth - widths.titleLeft;
    QString shown = title;
    if (widths.titleWidth > room)
        shown = room > 0 ? metrics(font).elidedText(title, Qt::ElideRight, room) : QString();
    const LabelText label{measured(emoji, font).text, prepare(shown, font), widths.titleLeft,
                          widths.titleLeft + widths.titleWidth};
    return *m_labels.insert(key, label);
}

QPixmap GridPaintCache::badge(const QString& text, int textSize, qreal devicePixelRatio) {
    using Cell = YearViewStyle::DayCell;
    // The `maxWidth` slot holds the pixel ratio in hundredths here (1.5 becomes 150), so each
    // screen scale gets its own picture.
    const TextKey key{text, {}, {textSize, 0, 0}, int(std::lround(devicePixelRatio * 100))};
    // Palettes are compared by address, and before the lookup, which would otherwise return a
    // picture in the old colours.
    if (m_badgePalette != &Theme::palette()) {
        m_badges.clear(); // drawn in the colours of another theme
        m_badgePalette = &Theme::palette();
    }
    auto found = m_badges.constFind(key);
    if (found != m_badges.cend())
        return *found;
    const QFont& badgeFont = font(textSize, QFont::Medium);
    const QStaticText prepared = measured(text, badgeFont).text;
    const QSizeF size(prepared.size().width() + 2 * Cell::badgePaddingX,
                      prepared.size().height() + 2 * Cell::badgePaddingY);
    // The pixmap is sized in device pixels: 20 by 14 at ratio 1.5 takes 30 by 21. Once the ratio
    // is set, the painter works in logical units again.
    QPixmap pixmap((size * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's content is undefined, and the rounded corners leave part of it unpainted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(Theme::palette().textSecondary));
    painter.drawRoundedRect(QRectF(QPointF(), size), Cell::badgeRadius, Cell::badgeRadius);
    painter.setFont(badgeFont);
    painter.setPen(
        QColor::fromRgba(Theme::palette().surfaceContainerLowest)); // cut out of the badge
    painter.drawStaticText(QPointF(Cell::badgePaddingX, Cell::badgePaddingY), prepared);
    painter.end();
    return *m_badges.insert(key, pixmap);
}

// A full table is emptied whole instead of tracking which entries are old; what is still shown is
// laid out again when next drawn. Copies already handed out stay valid, references into a cleared
// table do not.
void GridPaintCache::keepBounded() {
    if (m_texts.size() >= maxEntries)
        m_texts.clear();
    if (m_labels.size() >= maxEntries)
        m_labels.clear();
    if (m_labelWidths.size() >= maxEntries)
        m_labelWidths.clear();
}
