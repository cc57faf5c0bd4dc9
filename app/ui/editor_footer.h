#pragma once

#include <QColor>
#include <QWidget>

class QHBoxLayout;
class QPushButton;

// The bottom row of an editor card: links and buttons in a row, with the styles the
// editors share. Tab reaches its buttons, a click does not move the focus to them.
class EditorFooter : public QWidget {
    Q_OBJECT
public:
    struct Style {
        static constexpr int buttonHeight = 36;
        static constexpr int buttonFontSize = 14;
        static constexpr int sidePadding = 22;      // a filled button's text from its edges
        static constexpr int tintedHoverAlpha = 20; // a tinted link under the pointer
    };

    explicit EditorFooter(QWidget* parent = nullptr);

    // A button with a medium-weight label, added at the end of the row.
    QPushButton* addButton(const QString& text, int fontSize = Style::buttonFontSize,
                           Qt::Alignment alignment = {});
    void addWidget(QWidget* widget, Qt::Alignment alignment = {});
    void addStretch();

    // A pill filled with `background`, a shade darker under the pointer when `hoverable`;
    // `leftPadding` leaves room for a spinner.
    static QString filledStyle(const QColor& background, const QColor& text, bool hoverable = true,
                               int leftPadding = Style::sidePadding);
    // The same pill with the text colour that reads best on `background`.
    static QString filledStyle(const QColor& background);
    // Bare text in `color` that turns `hoverColor` under the pointer.
    static QString plainLinkStyle(QRgb color, QRgb hoverColor);
    // Text in `color` as tall as a button, on a faint tint of it under the pointer.
    static QString tintedLinkStyle(QRgb color);

private:
    QHBoxLayout* m_row;
};
