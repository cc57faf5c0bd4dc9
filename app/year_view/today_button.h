#pragma once

#include <QAbstractButton>
#include <QPixmap>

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
    void paintButton(QPainter& painter) const;

    bool m_arrowDown = false;
    // The button as last painted: the year view scrolls under it, which repaints it on every
    // step, and its shadow's rings are costly fills.
    QPixmap m_picture;
    bool m_pictureDown = false;
    bool m_pictureArrowDown = false;
};
