/*
 * Stacks a label, a line edit and an error line in one column. setErrorText() drives both the
 * error line and a dynamic property that the style sheet matches to recolour the border. A
 * trailing button is a child of the line edit and placed by hand, so an event filter moves it
 * again whenever the edit is resized.
 */
#include "auth_text_field.h"

#include <app/ui/style/style_sheet.h>

#include <app/ui/style/theme.h>

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int trailingSize = 36;
constexpr int trailingInset = 6;

// Border and padding add up to 14 with and without focus, 2 + 12 and 1 + 13, so the text does not
// shift when the field gains focus. The error rules follow the hover rule, so a hovered field in
// error keeps the error colour.
QString fieldStyle() {
    return QStringLiteral(
               "QLineEdit { background: %1; border: 1px solid %2; border-radius: 8px;"
               "  padding: 0 13px; }"
               "QLineEdit:hover { border-color: %3; }"
               "QLineEdit:focus { border: 2px solid %4; padding: 0 12px; }"
               "QLineEdit[error=\"true\"] { border-color: %5; }"
               "QLineEdit[error=\"true\"]:focus { border: 2px solid %5; padding: 0 12px; }")
        .arg(StyleSheet::color(Theme::palette().card), StyleSheet::color(Theme::palette().outline),
             StyleSheet::color(Theme::palette().onSurface),
             StyleSheet::color(Theme::palette().primary),
             StyleSheet::color(Theme::palette().error));
}

} // namespace

AuthTextField::AuthTextField(const QString& name, const QString& label, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_label = new QLabel(label, this);
    m_label->setObjectName(name + QStringLiteral("Label"));
    m_label->setFont(Theme::font(TypeScale::label, QFont::Medium));
    Theme::setWidgetColor(m_label, QPalette::WindowText, &Theme::Palette::onSurfaceVariant);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(name + QStringLiteral("Field"));
    m_edit->setFont(Theme::font(TypeScale::bodyLarge));
    m_edit->setFixedHeight(fieldHeight);
    m_edit->setStyleSheet(fieldStyle());
    Theme::setWidgetColor(m_edit, QPalette::PlaceholderText, &Theme::Palette::outline);
    m_label->setBuddy(m_edit);

    m_error = new QLabel(this);
    m_error->setObjectName(name + QStringLiteral("Error"));
    m_error->setFont(Theme::font(TypeScale::small));
    m_error->setWordWrap(true);
    // Matches the field's own inset of 1 for the border plus 13 for the padding.
    m_error->setContentsMargins(14, 0, 0, 0);
    Theme::setWidgetColor(m_error, QPalette::WindowText, &Theme::Palette::error);
    m_error->hide();

    column->addWidget(m_label);
    column->addWidget(m_edit);
    column->addWidget(m_error);
}

void AuthTextField::setErrorText(const QString& text) {
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    m_edit->setProperty("error", !text.isEmpty());
    // Property selectors are read at polish time.
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
}

QString AuthTextField::errorText() const {
    // isHidden() asks about this label alone, so the text is reported even while the window around
    // it is not shown; isVisible() would be false then.
    return m_error->isHidden() ? QString() : m_error->text();
}

void AuthTextField::setTrailingButton(QToolButton* button) {
    m_trailing = button;
    button->setParent(m_edit);
    button->setFixedSize(trailingSize, trailingSize);
    // Keeps the typed text from running under the button.
    m_edit->setTextMargins(0, 0, trailingSize, 0);
    m_edit->installEventFilter(this);
    placeTrailingButton();
    // setParent() hides a widget, so it has to be shown again.
    button->show();
}

void AuthTextField::placeTrailingButton() {
    // In a field 300 wide and 48 high, x is 300 - 36 - 6 = 258 and y is (48 - 36) / 2 = 6.
    m_trailing->move(m_edit->width() - trailingSize - trailingInset,
                     (m_edit->height() - trailingSize) / 2);
}

bool AuthTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::Resize && m_trailing)
        placeTrailingButton();
    return QWidget::eventFilter(watched, event);
}
