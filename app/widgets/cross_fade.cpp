/*
 * Lays a snapshot of the target over it as a child widget and lowers the snapshot's opacity from 1
 * to 0, so the new content shows through from below. The animation belongs to that child, which
 * deletes itself when the animation finishes.
 */
#include "cross_fade.h"

#include <QPainter>
#include <QVariantAnimation>

void CrossFade::start(QWidget* target, int durationMs) {
    if (!target->isVisible() || target->size().isEmpty())
        return;
    // The grab is taken before the overlay exists, so the new overlay is not in its own picture.
    new CrossFade(target, target->grab(), durationMs);
}

CrossFade::CrossFade(QWidget* target, QPixmap before, int durationMs)
    : QWidget(target)
    , m_before(std::move(before)) {
    // Clicks go through to the target during the fade.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(target->rect());
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setDuration(durationMs);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toReal();
        update();
    });
    connect(animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
    show();
    raise();
    animation->start();
}

void CrossFade::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawPixmap(0, 0, m_before);
}
