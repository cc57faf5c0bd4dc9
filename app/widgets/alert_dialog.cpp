/*
 * Builds a small alert widget and turns the user's reaction to it into a number a coroutine can
 * await. ask() hands the widget to the overlay host and waits for the route's result. A clicked
 * button emits answered() with its index, which closes the route with that value. Escape closes
 * the route without a value, and ask() maps that to noAnswer.
 */
#include "alert_dialog.h"

#include <app/utils/theme.h>
#include <app/widgets/overlay_host.h>

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* textLabel(const QString& text, const QFont& font, QRgb color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    return label;
}

QString actionStyle(QRgb color) {
    const QColor c = QColor::fromRgba(color);
    // The two-string arg() fills %1 and %2 in one pass; each later arg() takes the lowest place
    // left, so %3 becomes the radius (36 / 2 = 18) and %4 the height (36). Keep this order when
    // adding places.
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                          " border-radius: %3px; padding: 0 14px; min-height: %4px; }"
                          "QPushButton:hover { background: rgba(%2,0.08); }"
                          "QPushButton:focus { background: rgba(%2,0.12); }")
        .arg(c.name(),
             QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue()))
        .arg(AlertDialog::Style::actionHeight / 2)
        .arg(AlertDialog::Style::actionHeight);
}

} // namespace

AlertDialog::AlertDialog(const QString& title, const QString& text, QList<Action> actions,
                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("AlertDialog"));
    setFixedWidth(Style::width);
    setFocusPolicy(Qt::StrongFocus);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 8);
    shadow->setColor(Theme::withOpacity(Theme::shadow, 0.25));
    setGraphicsEffect(shadow);

    auto* column = new QVBoxLayout(this);
    // The right margin is 24 - 8 = 16, so the buttons may sit closer to the edge; the body label
    // adds the 8 back to keep its text 24 away.
    column->setContentsMargins(Style::padding, Style::padding, Style::padding - 8, 14);
    column->setSpacing(0);
    column->addWidget(
        textLabel(title, Theme::font(Style::titleSize, QFont::Normal), Theme::onSurface, this));
    column->addSpacing(14);
    auto* body =
        textLabel(text, Theme::font(Style::textSize), Theme::onSurfaceVariant, this);
    body->setContentsMargins(0, 0, 8, 0);
    column->addWidget(body);
    column->addSpacing(20);

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addStretch(1);
    for (int i = 0; i < actions.size(); ++i) {
        const Action& action = actions[i];
        auto* button = new QPushButton(action.label, this);
        button->setFont(Theme::font(Style::actionSize, action.bold ? QFont::Bold : QFont::Medium));
        button->setStyleSheet(actionStyle(action.color));
        button->setCursor(Qt::PointingHandCursor);
        // Outside a QDialog this is off by default, and Enter would then not click the focused
        // button.
        button->setAutoDefault(true);
        // The index is captured by value, since the loop variable is gone by the time of the
        // click. It is the action's position in the list, which is what ask() returns.
        connect(button, &QPushButton::clicked, this, [this, i] { emit answered(i); });
        // Focus given to the dialog goes on to this button. If several actions are marked default,
        // the last one wins.
        if (action.isDefault)
            setFocusProxy(button);
        row->addWidget(button);
        m_buttons.append(button);
    }
    column->addLayout(row);
}

// The texts and actions are taken by value because a coroutine's reference parameters could dangle
// once it suspends. `context` is used only before the wait.
QCoro::Task<int> AlertDialog::ask(QWidget* context, QString title, QString text,
                                  QList<Action> actions, bool dismissible) {
    auto* host = OverlayHost::of(context);
    if (!host)
        co_return noAnswer;
    auto* alert = new AlertDialog(title, text, std::move(actions));
    OverlayRoute* route = host->showModal(alert, dismissible);
    // With the route as receiver, the connection ends when the route is destroyed.
    connect(alert, &AlertDialog::answered, route, [route](int action) { route->close(action); });
    const QVariant answer = co_await route->result();
    // Index 0 is a real answer, so validity is tested and not the number itself.
    co_return answer.isValid() ? answer.toInt() : noAnswer;
}

void AlertDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(Theme::surfaceContainerLowest));
    painter.drawRoundedRect(QRectF(rect()), Style::radius, Style::radius);
}

void AlertDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Relies on the route being the direct parent of the alert; with another parent in between,
    // Escape would do nothing.
    if (auto* route = qobject_cast<OverlayRoute*>(parentWidget()))
        route->close();
}
