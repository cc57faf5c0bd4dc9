#pragma once

#include <app/ui/style/type_scale.h>

#include <QWidget>
#include <qcoro/qcorotask.h>

class QPushButton;

// A small modal card asking one yes-or-no question over whatever is open. The confirming
// button holds the keyboard focus, so Enter confirms; Escape and a click outside answer
// nothing, which counts as no.
class ConfirmDialog : public QWidget {
    Q_OBJECT
public:
    struct Style {
        static constexpr int width = 300;
        static constexpr int padding = 24;
        static constexpr int radius = 20;
        static constexpr int titleFontSize = TypeScale::titleSmall;
        static constexpr int textFontSize = 14;
        static constexpr int buttonFontSize = TypeScale::body;
    };

    ConfirmDialog(const QString& title, const QString& text, const QString& cancelLabel,
                  const QString& confirmLabel, QWidget* parent = nullptr);

    // Shows the question in the overlay layer of `context`'s window and completes with true
    // only when the user confirms.
    static QCoro::Task<bool> ask(QWidget* context, QString title, QString text, QString cancelLabel,
                                 QString confirmLabel);

signals:
    void answered(bool confirmed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};
