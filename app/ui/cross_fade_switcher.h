#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// Shows one child at a time; a new child fades in while the old one fades out, and the old
// one is deleted afterwards. Sized to its children, the switcher is as wide as its widest
// child while fading, then as wide as the new one, with the children centred; filled by
// them, every child takes the switcher's whole area.
class CrossFadeSwitcher : public QWidget {
    Q_OBJECT
public:
    enum class Sizing { ToChild, FillChildren };

    CrossFadeSwitcher(int durationMs, Sizing sizing = Sizing::ToChild, QWidget* parent = nullptr);

    // Takes ownership of `widget`; `animate` false swaps at once.
    void setCurrent(QWidget* widget, bool animate = true);
    QWidget* current() const { return m_current; }
    bool isFading() const { return m_outgoing != nullptr; }

    // Filled by its children, the switcher asks for what the current one asks for.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setProgress(qreal progress);
    void finishFade();
    void placeChildren();
    void fitWidth(int width);
    static void setOpacity(QWidget* widget, qreal opacity);

    int m_durationMs;
    Sizing m_sizing;
    QPointer<QWidget> m_current;
    QPointer<QWidget> m_outgoing;
    QVariantAnimation* m_animation;
};
