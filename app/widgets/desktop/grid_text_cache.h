#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

// Prepared texts and fonts of the year view, shared by its month grids: laying out text is
// the expensive part of drawing it, and day numbers, month names and event labels repeat.
class GridTextCache {
public:
    // Roboto at a pixel size, weight and letter spacing; the same object on every call.
    const QFont& font(int pixelSize, QFont::Weight weight, qreal letterSpacing = 0);

    // `text` laid out in `font`. Draw it with the painter's font set to the same font.
    QStaticText text(const QString& text, const QFont& font);

    // A label text: its natural width, and the text cut with an ellipsis to `maxWidth`.
    struct Fitted {
        QStaticText text;
        qreal naturalWidth = 0;
    };
    Fitted fitted(const QString& text, const QFont& font, qreal maxWidth);

private:
    struct FontKey {
        int pixelSize;
        int weight;
        int spacing; // hundredths of a pixel
        friend bool operator==(const FontKey&, const FontKey&) = default;
        friend size_t qHash(const FontKey& key, size_t seed = 0) {
            return qHashMulti(seed, key.pixelSize, key.weight, key.spacing);
        }
    };
    struct TextKey {
        QString text;
        FontKey font;
        int maxWidth; // -1: not cut
        friend bool operator==(const TextKey&, const TextKey&) = default;
        friend size_t qHash(const TextKey& key, size_t seed = 0) {
            return qHashMulti(seed, key.text, key.font, key.maxWidth);
        }
    };
    static FontKey keyOf(const QFont& font);
    void keepBounded();

    QHash<FontKey, QFont> m_fonts;
    QHash<TextKey, Fitted> m_texts;
};
