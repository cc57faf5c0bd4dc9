#pragma once

#include <QPixmap>
#include <QWidget>

// Fades a picture of what a widget showed before a change out over the widget's new
// content, so that swapping content reads as a cross-fade.
class CrossFade : public QWidget {
    Q_OBJECT
public:
    // Call before changing `target`'s content; the fade starts at once and removes itself.
    static void start(QWidget* target, int durationMs);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CrossFade(QWidget* target, QPixmap before, int durationMs);

    QPixmap m_before;
    qreal m_opacity = 1.0;
};
