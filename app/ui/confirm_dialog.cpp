/*
 * Shows a yes-or-no question as a card with a shadow and hands the choice to a waiting coroutine.
 * ask() builds the card, gives it to the overlay and suspends; a button emits answered(), whose
 * handler closes the route with that value and so lets ask() finish. Escape closes the route
 * without a value. Whatever is not an explicit confirmation comes back as false.
 */
#include "confirm_dialog.h"

#include <app/ui/overlay_host.h>
#include <app/ui/style/style_sheet.h>
#include <app/ui/style/theme.h>

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A rounded button whose focus shows as a ring, so the user sees what Enter will press.
QString buttonStyle(const QColor& text, const QColor& fill, const QColor& hover) {
    // The border is there but transparent without focus, so gaining focus changes its colour and
    // not the button's size. The radius is half of 36, the minimum height of 32 plus two borders
    // of 2, which gives round ends.
    return QStringLiteral("QPushButton { color: %1; background: %2; border: 2px solid transparent;"
                          " border-radius: 18px; padding: 0 16px; min-height: 32px; }"
                          "QPushButton:hover { background: %3; }"
                          "QPushButton:focus { border-color: %4; }")
        .arg(StyleSheet::color(text), StyleSheet::color(fill), StyleSheet::color(hover),
             StyleSheet::color(Theme::palette().onSurface, 0.3));
}

QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, QRgb color,
              QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::font(pixelSize, weight));
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    return label;
}

} // namespace

ConfirmDialog::ConfirmDialog(const QString& title, const QString& text, const QString& cancelLabel,
                             const QString& confirmLabel, QWidget* parent)
    : QWidget(parent) {
    // With the width fixed, the wrapped texts and the layout decide the height.
    setFixedWidth(Style::width);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 8);
    shadow->setColor(Theme::withOpacity(Theme::palette().shadow, 0.25));
    // The widget takes ownership of the effect.
    setGraphicsEffect(shadow);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Style::padding, Style::padding, Style::padding, 16);
    // The gaps differ, so they are added one by one: 10 below the title and 20 above the buttons.
    column->setSpacing(0);
    column->addWidget(
        label(title, Style::titleFontSize, QFont::Medium, Theme::palette().onSurface, this));
    column->addSpacing(10);
    column->addWidget(
        label(text, Style::textFontSize, QFont::Normal, Theme::palette().onSurfaceVariant, this));
    column->addSpacing(20);

    m_cancel = new QPushButton(cancelLabel, this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setStyleSheet(buttonStyle(QColor::fromRgba(Theme::palette().textSecondary),
                                        Qt::transparent,
                                        Theme::withOpacity(Theme::palette().onSurface, 0.08)));
    m_confirm = new QPushButton(confirmLabel, this);
    m_confirm->setObjectName(QStringLiteral("confirm"));
    const QColor red = QColor::fromRgba(Theme::palette().danger);
    // The filled button stands out from the transparent cancel button. darker(112) divides the
    // colour's brightness by 1.12 for the hover state.
    m_confirm->setStyleSheet(
        buttonStyle(QColor::fromRgba(Theme::palette().onError), red, red.darker(112)));
    for (QPushButton* button : {m_cancel, m_confirm}) {
        button->setFont(Theme::font(Style::buttonFontSize, QFont::Medium));
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::StrongFocus);
        // Enter presses the focused button, as in any dialog.
        button->setAutoDefault(true);
    }
    // The buttons only report the choice; closing the route is left to the listener, which ask()
    // connects.
    connect(m_cancel, &QPushButton::clicked, this, [this] { emit answered(false); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { emit answered(true); });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Takes the spare width, so both buttons sit at the right with the confirming one last.
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    // Focus given to the card (as the overlay does when it opens) lands on the confirming
    // button.
    setFocusProxy(m_confirm);
}

QCoro::Task<bool> ConfirmDialog::ask(QWidget* context, QString title, QString text,
                                     QString cancelLabel, QString confirmLabel) {
    auto* host = OverlayHost::of(context);
    // Without an overlay the question cannot be shown, and that counts as a refusal.
    if (!host)
        co_return false;
    auto* card = new ConfirmDialog(title, text, cancelLabel, confirmLabel);
    OverlayRoute* route = host->showModal(card, true, Theme::withAlpha(Theme::palette().scrim, 60));
    // The route is the connection's context object, so the handler is dropped with it and cannot
    // call a destroyed route.
    connect(card, &ConfirmDialog::answered, route,
            [route](bool confirmed) { route->close(confirmed); });
    const QVariant answer = co_await route->result();
    // The cancel button gives a valid false, a route closed without a value an invalid answer.
    // Both return false, so the caller cannot tell them apart.
    co_return answer.isValid() && answer.toBool();
}

// The corners outside the rounded shape stay unpainted, and the shadow follows the shape because
// the effect works from the drawn pixels.
void ConfirmDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(Theme::palette().card));
    painter.drawRoundedRect(QRectF(rect()), Style::radius, Style::radius);
}

// A key that the focused button ignores is passed on to this card as its parent, so Escape works
// while a button has the focus.
void ConfirmDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Outside a route the cast gives nullptr and Escape does nothing.
    if (auto* route = qobject_cast<OverlayRoute*>(parentWidget()))
        route->close();
}
