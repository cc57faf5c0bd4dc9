#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// Shows one child at a time; a new child fades in while the old one fades out, both centred,
// and the old one is deleted afterwards. The switcher is as wide as its widest child while
// fading, then as wide as the new one.
class CrossFadeSwitcher : public QWidget {
    Q_OBJECT
public:
    CrossFadeSwitcher(int durationMs, QWidget* parent = nullptr);

    // Takes ownership of `widget`; `animate` false swaps at once.
    void setCurrent(QWidget* widget, bool animate = true);
    QWidget* current() const { return m_current; }
    bool isFading() const { return m_outgoing != nullptr; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setProgress(qreal progress);
    void finishFade();
    void placeChildren();
    static void setOpacity(QWidget* widget, qreal opacity);

    int m_durationMs;
    QPointer<QWidget> m_current;
    QPointer<QWidget> m_outgoing;
    QVariantAnimation* m_animation;
};
