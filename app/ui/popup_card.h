#pragma once

#include <QWidget>

// The body of the choosers' popups: a white card with rounded corners and a soft shadow.
class PopupCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int radius = 12;

    explicit PopupCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Presses anywhere on the card stay here, so they never reach the covering layer
    // behind it, which would close the popup.
    void mousePressEvent(QMouseEvent* event) override;
};
