/*
 * Lays out a row of buttons and other widgets from left to right in the order they are added, and
 * builds the style sheets for them. The style functions are static and only return text, so a
 * caller applies the result to a button itself. Sizes in the style sheets come from the same
 * constants as the row's minimum height, which keeps pills and row equally tall.
 */
#include "editor_footer.h"

#include <app/ui/style/style_sheet.h>
#include <app/ui/style/theme.h>
#include <app/utils/color_mapper.h>

#include <QHBoxLayout>
#include <QPushButton>

EditorFooter::EditorFooter(QWidget* parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this)) {
    setMinimumHeight(Style::buttonHeight);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
}

QPushButton* EditorFooter::addButton(const QString& text, int fontSize, Qt::Alignment alignment) {
    auto* button = new QPushButton(text, this);
    button->setFont(Theme::font(fontSize, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    // Tab reaches it; a click leaves the focus where it was, e.g. in the title field.
    button->setFocusPolicy(Qt::TabFocus);
    // Stretch 0 leaves the spare width to addStretch.
    m_row->addWidget(button, 0, alignment);
    return button;
}

void EditorFooter::addWidget(QWidget* widget, Qt::Alignment alignment) {
    m_row->addWidget(widget, 0, alignment);
}

// Takes up the spare width, so what is added before it stays left and what comes after moves
// right.
void EditorFooter::addStretch() {
    m_row->addStretch(1);
}

QString EditorFooter::filledStyle(const QColor& background, const QColor& text, bool hoverable,
                                  int leftPadding) {
    // Each arg call fills the lowest placeholders still open, so their order must follow the
    // numbers: both colours, then the radius 36 / 2 = 18 for round ends, the right padding, the
    // left padding and the height.
    QString style = QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                   " border-radius: %3px; padding: 0 %4px 0 %5px;"
                                   " min-height: %6px; }")
                        .arg(StyleSheet::color(text), StyleSheet::color(background))
                        .arg(Style::buttonHeight / 2)
                        .arg(Style::sidePadding)
                        .arg(leftPadding)
                        .arg(Style::buttonHeight);
    // darker(108) divides the HSV brightness by 1.08, so 216 becomes 200; pure black stays as it
    // is.
    if (hoverable)
        style += QStringLiteral("QPushButton:hover { background: %1; }")
                     .arg(StyleSheet::color(background.darker(108)));
    return style;
}

QString EditorFooter::filledStyle(const QColor& background) {
    return filledStyle(background,
                       QColor::fromRgba(ColorMapper::contrastingTextColor(background.rgba())));
}

// No side padding, so the text starts right at the button's edge, unlike in tintedLinkStyle.
QString EditorFooter::plainLinkStyle(QRgb color, QRgb hoverColor) {
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                          " padding: 4px 0; }"
                          "QPushButton:hover { color: %2; }")
        .arg(StyleSheet::color(QColor::fromRgba(color)),
             StyleSheet::color(QColor::fromRgba(hoverColor)));
}

QString EditorFooter::tintedLinkStyle(QRgb color) {
    const QColor c = QColor::fromRgba(color);
    // The rounded shape shows only under the pointer, when the background is no longer
    // transparent.
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                          " border-radius: %3px; padding: 0 10px; min-height: %4px; }"
                          "QPushButton:hover { background: %2; }")
        .arg(StyleSheet::color(c),
             StyleSheet::color(Theme::withAlpha(color, Style::tintedHoverAlpha)))
        .arg(Style::buttonHeight / 2)
        .arg(Style::buttonHeight);
}
