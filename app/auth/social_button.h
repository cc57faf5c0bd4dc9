#pragma once

#include <QAbstractButton>

// A full-width outlined button (radius 10) showing a leading icon, a 12-pixel gap and a
// label (15 px, medium), centred. With no action it is disabled; clicked() is its action.
class SocialButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int buttonHeight = 48;
    static constexpr int radius = 10;
    static constexpr int iconGap = 12;

    SocialButton(const QIcon& icon, QSize iconSize, const QString& label,
                 QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};
