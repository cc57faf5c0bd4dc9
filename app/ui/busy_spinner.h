#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// A small indeterminate progress ring: an arc that turns and breathes while visible.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(QColor color, int diameter = 20, QWidget* parent = nullptr);

    bool isSpinning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    QVariantAnimation* m_animation;
    qreal m_phase = 0; // 0..1 over one cycle
};
