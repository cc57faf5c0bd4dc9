#pragma once

#include <QColor>
#include <QList>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QPushButton;

// A small modal alert: a title, a text and a row of text actions at the bottom right.
// Escape and, where allowed, a click outside close it without an answer.
class AlertDialog : public QWidget {
    Q_OBJECT
public:
    struct Style {
        static constexpr int width = 320;
        static constexpr int padding = 24;
        static constexpr int radius = 16;
        static constexpr int titleSize = 20;
        static constexpr int textSize = 14;
        static constexpr int actionSize = 14;
        static constexpr int actionHeight = 36;
    };
    static constexpr int noAnswer = -1;

    struct Action {
        QString label;
        QRgb color;
        bool bold = false;
        bool isDefault = false; // holds the keyboard focus when the alert opens: Enter picks it
    };

    AlertDialog(const QString& title, const QString& text, QList<Action> actions,
                QWidget* parent = nullptr);

    // Shows the alert in the overlay layer of `context`'s window and completes with the
    // index of the chosen action, or noAnswer when it was closed another way.
    static QCoro::Task<int> ask(QWidget* context, QString title, QString text,
                                QList<Action> actions, bool dismissible = true);

    QList<QPushButton*> actionButtons() const { return m_buttons; }

signals:
    void answered(int action);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<QPushButton*> m_buttons;
};
