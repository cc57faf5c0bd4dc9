#pragma once

#include <QAbstractButton>

// The floating "Today" button of the year view: an indigo square with an arrow towards the
// current month, and two lines of text, on a translucent white card.
class TodayButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int shadowMargin = 8;

    explicit TodayButton(QWidget* parent = nullptr);

    // Down when the current month lies below what is shown, else up.
    void setArrowDown(bool down);
    bool arrowPointsDown() const { return m_arrowDown; }

    QSize sizeHint() const override;
    // The card itself, inside the room left around it for its shadow.
    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool m_arrowDown = false;
};
