#pragma once

#include <QList>
#include <QRgb>
#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// Asks one question in an alert card over the window: a title, a text and a row of text
// actions. Completes with the index of the chosen action, or noAnswer when the alert was
// closed another way (Escape, or a click outside where that is allowed).
namespace AlertQuestion {
inline constexpr int noAnswer = -1;
inline constexpr int width = 320;

struct Action {
    QString label;
    QRgb color;
    bool bold = false;
};

QCoro::Task<int> ask(QWidget* context, QString title, QString text, QList<Action> actions,
                     bool dismissible = true);
} // namespace AlertQuestion
