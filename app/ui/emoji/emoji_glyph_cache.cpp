/*
 * Draws emoji into square pixmaps and keeps them in one cache for the process, which drops the
 * least recently used once the byte budget is spent. A lookup builds a key from the text, the
 * sizes, the pixel ratio and the look; a miss renders the glyph, or greys the colour one, and
 * stores the result. Timed preparation goes through the same path, so painting later finds what it
 * drew.
 */
#include "emoji_glyph_cache.h"

#include <QCache>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QtMath>
#include <algorithm>

namespace EmojiGlyphCache {
namespace {

// Room for some 3,000 glyphs in 36-pixel boxes at a device pixel ratio of 2, or 13,000
// at a ratio of 1.
constexpr qsizetype budgetBytes = qsizetype{64} * 1024 * 1024;

QCache<QString, QPixmap>& cache() {
    // Made on first use and not deleted, so no static destructor frees pixmaps after the
    // application object is gone; the post routine empties it.
    static QCache<QString, QPixmap>* glyphs = [] {
        // Pixmaps must go before the application object does.
        qAddPostRoutine(clear);
        return new QCache<QString, QPixmap>(budgetBytes);
    }();
    return *glyphs;
}

// Size 24 in a box of 36 at ratio 2 in colour gives "24/36/2/0/" followed by the text.
QString keyOf(const QString& text, int pixelSize, int box, qreal dpr, Look look) {
    return QStringLiteral("%1/%2/%3/%4/").arg(pixelSize).arg(box).arg(dpr).arg(int(look)) + text;
}

// Colours are premultiplied, so halving alpha must scale the grey with it: an opaque pixel of grey
// 200 becomes alpha 127 and grey 200 * 127 / 255 = 99. The max() avoids dividing by zero on
// transparent pixels.
void mute(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]) / 2;
            const int grey = qGray(line[x]) * alpha / std::max(1, qAlpha(line[x]));
            line[x] = qRgba(grey, grey, grey, alpha);
        }
    }
}

QPixmap render(const QString& text, int pixelSize, int box, qreal dpr) {
    // Rounded up so that a fractional ratio does not cut the box: 35 at 1.25 is 43.75, hence 44
    // device pixels.
    const int side = qCeil(box * dpr);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        // The scope ends the painter before the image is moved from.
        QPainter painter(&image);
        painter.setFont(font(pixelSize));
        painter.drawText(QRectF(0, 0, box, box), Qt::AlignCenter, text);
    }
    return QPixmap::fromImage(std::move(image));
}

QPixmap muted(const QPixmap& colour) {
    QImage image = colour.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    mute(image);
    return QPixmap::fromImage(std::move(image));
}

} // namespace

QFont font(int pixelSize) {
    QFont f(QStringLiteral("Noto Color Emoji"));
    f.setPixelSize(pixelSize);
    // The font has no glyph for the variation selector U+FE0F; merged from another font it
    // would split sequences such as "❤️‍🔥" into pieces.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QPixmap glyph(const QString& text, int pixelSize, int box, qreal dpr, Look look) {
    const QString key = keyOf(text, pixelSize, box, dpr, look);
    if (const QPixmap* cached = cache().object(key))
        return *cached;
    // Drawing a colour emoji decodes its bitmap; a muted one reuses the colour glyph.
    auto* pixmap = new QPixmap(look == Look::Muted ? muted(glyph(text, pixelSize, box, dpr))
                                                   : render(text, pixelSize, box, dpr));
    // Copied before insert(), which takes ownership and may delete the pixmap at once if it
    // exceeds the budget. The copy shares the pixel data.
    QPixmap result = *pixmap;
    // The cost is in bytes, 4 per device pixel: a box of 36 at ratio 2 costs 72 * 72 * 4 = 20,736.
    cache().insert(key, pixmap, qsizetype(pixmap->width()) * pixmap->height() * 4);
    return result;
}

bool contains(const QString& text, int pixelSize, int box, qreal dpr, Look look) {
    return cache().contains(keyOf(text, pixelSize, box, dpr, look));
}

bool containsAll(const QStringList& texts, int pixelSize, int box, qreal dpr) {
    return std::all_of(texts.begin(), texts.end(),
                       [&](const QString& text) { return contains(text, pixelSize, box, dpr); });
}

bool prepare(const QStringList& texts, int pixelSize, int box, qreal dpr, int budgetMs) {
    QElapsedTimer timer;
    timer.start();
    for (const QString& text : texts) {
        if (contains(text, pixelSize, box, dpr))
            continue;
        // Checked just before drawing a missing glyph, so cached ones pass even when time is up.
        // The last glyph started may overrun the budget.
        if (timer.elapsed() >= budgetMs)
            return false;
        glyph(text, pixelSize, box, dpr);
    }
    return true;
}

void clear() {
    cache().clear();
}

} // namespace EmojiGlyphCache
