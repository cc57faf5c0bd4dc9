#pragma once

#include <app/ui/emoji/emoji_catalog.h>

#include <QWidget>

// The skin tone choice of the emoji picker: a small button that shows a hand in the
// current tone, and the panel it opens with the six tones (neutral first) under a title.
class EmojiSkinToneButton : public QWidget {
    Q_OBJECT
public:
    // Room around the hand.
    static constexpr int padding = 16;

    EmojiSkinToneButton(int glyphSize, QWidget* parent = nullptr);

    void setTone(EmojiCatalog::SkinTone tone);
    EmojiCatalog::SkinTone tone() const { return m_tone; }
    void setChecked(bool checked);

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_glyphSize;
    EmojiCatalog::SkinTone m_tone = EmojiCatalog::SkinTone::Neutral;
    bool m_hovered = false;
    bool m_checked = false;
};

class EmojiSkinTonePanel : public QWidget {
    Q_OBJECT
public:
    // The panel's card is inset by this much to leave room for its shadow.
    static constexpr int shadowMargin = 6;

    EmojiSkinTonePanel(const QString& title, int cellSize, int glyphSize,
                       QWidget* parent = nullptr);

    void setTone(EmojiCatalog::SkinTone tone);
    EmojiCatalog::SkinTone tone() const { return m_tone; }
    QString title() const { return m_title; }
    // The option of a tone, in this widget's coordinates.
    QRect optionRect(EmojiCatalog::SkinTone tone) const;

    QSize sizeHint() const override;

signals:
    void toneChosen(EmojiCatalog::SkinTone tone);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int optionAt(QPoint point) const;

    QString m_title;
    int m_cellSize;
    int m_glyphSize;
    EmojiCatalog::SkinTone m_tone = EmojiCatalog::SkinTone::Neutral;
    int m_hovered = -1;
};

// The hand that shows a skin tone.
QString skinToneSample(EmojiCatalog::SkinTone tone);
