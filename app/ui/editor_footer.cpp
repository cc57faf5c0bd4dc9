#include "editor_footer.h"

#include <app/ui/style/theme.h>
#include <app/utils/color_mapper.h>

#include <QHBoxLayout>
#include <QPushButton>

namespace {

QString css(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

} // namespace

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
    button->setFocusPolicy(Qt::NoFocus);
    m_row->addWidget(button, 0, alignment);
    return button;
}

void EditorFooter::addWidget(QWidget* widget, Qt::Alignment alignment) {
    m_row->addWidget(widget, 0, alignment);
}

void EditorFooter::addStretch() {
    m_row->addStretch(1);
}

QString EditorFooter::filledStyle(const QColor& background, const QColor& text, bool hoverable,
                                  int leftPadding) {
    QString style = QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                   " border-radius: %3px; padding: 0 %4px 0 %5px;"
                                   " min-height: %6px; }")
                        .arg(css(text), css(background))
                        .arg(Style::buttonHeight / 2)
                        .arg(Style::sidePadding)
                        .arg(leftPadding)
                        .arg(Style::buttonHeight);
    if (hoverable)
        style += QStringLiteral("QPushButton:hover { background: %1; }")
                     .arg(css(background.darker(108)));
    return style;
}

QString EditorFooter::filledStyle(const QColor& background) {
    return filledStyle(background,
                       QColor::fromRgba(ColorMapper::contrastingTextColor(background.rgba())));
}

QString EditorFooter::plainLinkStyle(QRgb color, QRgb hoverColor) {
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                          " padding: 4px 0; }"
                          "QPushButton:hover { color: %2; }")
        .arg(css(QColor::fromRgba(color)), css(QColor::fromRgba(hoverColor)));
}

QString EditorFooter::tintedLinkStyle(QRgb color) {
    const QColor c = QColor::fromRgba(color);
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                          " border-radius: %3px; padding: 0 10px; min-height: %4px; }"
                          "QPushButton:hover { background: %2; }")
        .arg(css(c), css(QColor(c.red(), c.green(), c.blue(), 20)))
        .arg(Style::buttonHeight / 2)
        .arg(Style::buttonHeight);
}
