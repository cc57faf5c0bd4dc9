/*
 * Draws a turning arc from a phase that an endless animation runs from 0 to 1. The animation runs
 * between the show and hide events, so a hidden spinner asks for no repaints. Each new value is
 * stored and triggers a repaint, which works out the arc from the phase alone.
 */
#include "busy_spinner.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace {

constexpr int cycleMs = 1400;
constexpr qreal strokeRatio = 0.1; // ring width relative to the diameter
constexpr qreal minSweep = 30;     // degrees
constexpr qreal maxSweep = 270;

} // namespace

BusySpinner::BusySpinner(QColor color, int diameter, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_animation(new QVariantAnimation(this)) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(cycleMs);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_phase = value.toReal();
        update();
    });
}

bool BusySpinner::isSpinning() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

void BusySpinner::showEvent(QShowEvent*) {
    m_animation->start();
}

void BusySpinner::hideEvent(QHideEvent*) {
    m_animation->stop();
}

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = width() * strokeRatio;
    p.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    // Inset by the full pen width so the stroke is not clipped: at diameter 20 the pen is 2 and
    // the ring 16 across.
    const QRectF ring = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // The arc grows and shrinks once per cycle while the whole ring turns.
    const qreal breathe = (1 - std::cos(m_phase * 2 * M_PI)) / 2;
    // 30 degrees at phase 0, 150 at 0.25, 270 at 0.5, then back.
    const qreal sweep = minSweep + (maxSweep - minSweep) * breathe;
    // Two whole turns per cycle, so the jump from phase 1 to 0 does not show.
    const qreal start = 90 - m_phase * 720;
    // drawArc() takes sixteenths of a degree, counted anticlockwise; the negative sweep runs
    // clockwise.
    p.drawArc(ring, int(start * 16), int(-sweep * 16));
}
