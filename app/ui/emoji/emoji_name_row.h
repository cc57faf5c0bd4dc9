#pragma once

#include <app/ui/style/type_scale.h>

#include <QWidget>

class EmojiPickerPopup;
class LengthLimitHint;
class SettingsProvider;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// An emoji, large, on a light rounded square.
class EmojiTile : public QWidget {
    Q_OBJECT
public:
    struct Look {
        int size;
        int fontSize;
        int radius;
        QRgb background;
    };

    explicit EmojiTile(Look look, QWidget* parent = nullptr);

    void setEmoji(const QString& emoji);
    QString emoji() const { return m_emoji; }
    const Look& look() const { return m_look; }
    QSize sizeHint() const override { return {m_look.size, m_look.size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    QString m_emoji;
};

// The top of an editor: the emoji tile, which opens a picker, beside the name field with
// its error line under it (hidden until shown). The owner styles the field and decides
// what a picked emoji means.
class EmojiNameRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 12;
    static constexpr int errorFontSize = TypeScale::small;

    // `fieldSpacing` is the gap between the field and its error line; `settings` keeps
    // the recently used emoji.
    EmojiNameRow(EmojiTile::Look look, int fieldSpacing, const QString& errorText,
                 SettingsProvider* settings, QWidget* parent = nullptr);

    void setEmoji(const QString& emoji);
    void setErrorShown(bool shown);
    // Typing and pasting stop at `maxLength`; a line under the field shows the limit once
    // reached and says when text was left out.
    void limitLength(int maxLength);

    EmojiPickerPopup* emojiPopup() const { return m_popup; }
    // The row's first tab stop: Space or Enter on it opens the picker.
    EmojiTile* tile() const { return m_tile; }
    QLineEdit* field() const { return m_field; }
    QLabel* errorLabel() const { return m_error; }

signals:
    void emojiPicked(const QString& emoji);

private:
    EmojiTile* m_tile;
    EmojiPickerPopup* m_popup;
    QLineEdit* m_field;
    QLabel* m_error;
    QVBoxLayout* m_fieldColumn;
    LengthLimitHint* m_limit = nullptr;
};
