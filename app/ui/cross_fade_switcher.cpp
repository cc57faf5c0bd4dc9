/*
 * Fades one child widget into another by driving a single progress value from 0 to 1: the incoming
 * child takes that value as its opacity, the outgoing one the remainder. setCurrent starts a swap,
 * and both the end of the animation and a swap without one go through finishFade, which disposes
 * of the old child and settles the layout. The children are held by QPointer, so one deleted
 * elsewhere reads as null.
 */
#include "cross_fade_switcher.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

CrossFadeSwitcher::CrossFadeSwitcher(int durationMs, Sizing sizing, QWidget* parent)
    : QWidget(parent)
    , m_durationMs(durationMs)
    , m_sizing(sizing)
    , m_animation(new QVariantAnimation(this)) {
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setProgress(value.toReal()); });
    connect(m_animation, &QVariantAnimation::finished, this, &CrossFadeSwitcher::finishFade);
}

void CrossFadeSwitcher::setCurrent(QWidget* widget, bool animate) {
    if (widget == m_current)
        return;
    // Stopping midway emits no finished signal, so the cleanup is called by hand. It has to come
    // before m_outgoing is overwritten, or the older child would be left behind.
    m_animation->stop();
    finishFade(); // a fade still running ends at once
    m_outgoing = m_current;
    m_current = widget;
    widget->setParent(this);
    widget->show();
    updateGeometry();
    if (!animate || !m_outgoing || m_durationMs <= 0) {
        finishFade();
        return;
    }
    fitWidth(qMax(m_outgoing->width(), widget->width()));
    placeChildren();
    setProgress(0);
    m_animation->setDuration(m_durationMs);
    m_animation->start();
}

QSize CrossFadeSwitcher::sizeHint() const {
    if (m_sizing == Sizing::FillChildren && m_current)
        return m_current->sizeHint();
    return QWidget::sizeHint();
}

QSize CrossFadeSwitcher::minimumSizeHint() const {
    if (m_sizing == Sizing::FillChildren && m_current)
        return m_current->minimumSizeHint();
    return QWidget::minimumSizeHint();
}

void CrossFadeSwitcher::setProgress(qreal progress) {
    if (m_current)
        setOpacity(m_current, progress);
    if (m_outgoing)
        setOpacity(m_outgoing, 1 - progress);
}

void CrossFadeSwitcher::finishFade() {
    if (m_outgoing) {
        m_outgoing->hide();
        // Hidden at once but deleted from the event loop, so code of the child still on the call
        // stack can return first.
        m_outgoing->deleteLater();
        m_outgoing = nullptr;
    }
    if (!m_current)
        return;
    // Removing the effect also deletes it; setOpacity makes a new one for the next fade.
    m_current->setGraphicsEffect(nullptr);
    fitWidth(m_current->width());
    placeChildren();
}

void CrossFadeSwitcher::placeChildren() {
    for (QWidget* child : {m_current.data(), m_outgoing.data()}) {
        if (!child)
            continue;
        // A child 200 wide in a switcher 260 wide starts at (260 - 200) / 2 = 30.
        if (m_sizing == Sizing::FillChildren)
            child->setGeometry(rect());
        else
            child->setGeometry((width() - child->width()) / 2, 0, child->width(), height());
    }
}

void CrossFadeSwitcher::fitWidth(int width) {
    if (m_sizing == Sizing::ToChild)
        setFixedWidth(width);
}

void CrossFadeSwitcher::resizeEvent(QResizeEvent*) {
    placeChildren();
}

void CrossFadeSwitcher::setOpacity(QWidget* widget, qreal opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}
