#pragma once

#include <app/ui/style/palette.h>

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPixmap>
#include <QStaticText>
#include <QString>

// Prepared texts, fonts and small pictures of the year view, shared by its month grids:
// laying out text is the expensive part of drawing it, and day numbers, month names, labels
// and count badges repeat.
class GridPaintCache {
public:
    // Roboto at a pixel size, weight and letter spacing; the same object on every call.
    const QFont& font(int pixelSize, QFont::Weight weight, qreal letterSpacing = 0);

    // `text` laid out in `font`. Draw it with the painter's font set to the same font.
    QStaticText text(const QString& text, const QFont& font);

    // A day number, without building its text each time.
    QStaticText number(int value, const QFont& font);

    // An event label's text: the emoji, a space and the title, cut with an ellipsis to
    // `maxWidth`. The emoji is laid out apart: shaping a colour emoji is far slower than
    // plain text, and a few emojis serve thousands of labels.
    struct LabelText {
        QStaticText emoji;
        QStaticText title;
        qreal titleLeft = 0;    // where the title starts, after the emoji and the space
        qreal naturalWidth = 0; // the whole text, uncut
    };
    // A day's count badge ("+3"): its rounded grey box with the text, drawn once per look.
    QPixmap badge(const QString& text, int textSize, qreal devicePixelRatio);

    // The uncut width of a label's text.
    qreal labelWidth(const QString& emoji, const QString& title, const QFont& font);
    LabelText label(const QString& emoji, const QString& title, const QFont& font, qreal maxWidth);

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
        QString title; // labels only
        FontKey font;
        int maxWidth; // labels only
        friend bool operator==(const TextKey&, const TextKey&) = default;
        friend size_t qHash(const TextKey& key, size_t seed = 0) {
            return qHashMulti(seed, key.text, key.title, key.font, key.maxWidth);
        }
    };
    struct Measured {
        QStaticText text;
        qreal width = 0;
    };
    struct LabelWidths {
        qreal titleLeft = 0;
        qreal titleWidth = 0;
    };
    static FontKey keyOf(const QFont& font);
    static QStaticText prepare(const QString& text, const QFont& font);
    const QFontMetricsF& metrics(const QFont& font);
    const Measured& measured(const QString& text, const QFont& font);
    const LabelWidths& labelWidths(const QString& emoji, const QString& title, const QFont& font);
    void keepBounded();

    QHash<FontKey, QFont> m_fonts;
    QHash<FontKey, QFontMetricsF> m_metrics;
    QHash<TextKey, Measured> m_texts;
    QHash<TextKey, LabelWidths> m_labelWidths;
    QHash<TextKey, LabelText> m_labels;
    QHash<FontKey, QList<QStaticText>> m_numbers;
    QHash<TextKey, QPixmap> m_badges;
    const Theme::Palette* m_badgePalette = nullptr; // the theme the badges are drawn in
};
