/*
 * Builds the question's card, shows it as a modal route and suspends until that route has a
 * result. Each button closes the route with its position in the action list, which becomes the
 * caller's answer.
 */
#include "alert_question.h"

#include <app/ui/alert_card.h>
#include <app/ui/overlay_host.h>

#include <QPushButton>
#include <QVBoxLayout>

namespace AlertQuestion {

QCoro::Task<int> ask(QWidget* context, QString title, QString text, QList<Action> actions,
                     bool dismissible) {
    auto* host = OverlayHost::of(context);
    if (!host)
        co_return noAnswer;
    auto* card = new AlertCard(width);
    card->body()->addWidget(AlertCard::buildTitle(title));
    card->body()->addSpacing(16);
    card->body()->addWidget(AlertCard::buildText(text));
    QList<QPushButton*> buttons;
    for (const Action& action : actions) {
        QPushButton* button =
            card->addAction(action.label, QColor::fromRgba(action.color), action.bold);
        buttons.append(button);
    }
    OverlayRoute* route = host->showModal(card, dismissible);
    // Connected only after showModal(), which returns the route the clicks have to close.
    for (int i = 0; i < buttons.size(); ++i)
        QObject::connect(buttons[i], &QPushButton::clicked, route, [route, i] { route->close(i); });
    const QVariant answer = co_await route->result();
    // The check matters: toInt() on an invalid answer gives 0, which would pass for the first
    // action.
    co_return answer.isValid() ? answer.toInt() : noAnswer;
}

} // namespace AlertQuestion
