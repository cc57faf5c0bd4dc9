#pragma once

#include <QWidget>

class QVBoxLayout;
class QVariantAnimation;

// The sign-in card: an outlined surface (radius 16) whose height follows its content,
// animated over 200 ms when the content changes size after animateNextChange().
class AuthCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int radius = 16;
    static constexpr int padding = 24;
    static constexpr int maxWidth = 380;
    static constexpr int resizeMs = 200;

    explicit AuthCard(QWidget* parent = nullptr);

    // Where the card's content goes.
    QVBoxLayout* contentLayout() const { return m_layout; }

    // Animates from the current height to the content's height once the layout has
    // taken in the change the caller is about to make.
    void animateNextChange();
    bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int contentHeight() const;
    void placeContent();
    void startAnimation();

    QWidget* m_content;
    QVBoxLayout* m_layout;
    QVariantAnimation* m_animation;
    int m_animatedHeight = -1; // -1: follow the content
    int m_animateFrom = -1;    // set by animateNextChange() until the layout settles
};
