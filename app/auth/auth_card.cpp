/*
 * Keeps the card as tall as its content and, on request, glides from the old height to the new
 * one. m_animatedHeight overrides the height that sizeHint() reports; each step calls
 * updateGeometry(), the parent's layout resizes the card, and resizeEvent() places the content
 * again. animateNextChange() has to be called before the content changes, because it records the
 * height at that moment.
 */
#include "auth_card.h"

#include <app/ui/style/theme.h>

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

AuthCard::AuthCard(QWidget* parent)
    : QWidget(parent)
    , m_content(new QWidget(this))
    , m_layout(new QVBoxLayout(m_content))
    , m_animation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("authCard"));
    // The fixed vertical policy makes a layout use the hinted height as it is, which lets
    // sizeHint() steer the animation.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMaximumWidth(maxWidth);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Layout requests are sent to m_content, not to the card, so the card has to watch for them.
    m_content->installEventFilter(this);

    m_animation->setDuration(resizeMs);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_animatedHeight = value.toInt();
        updateGeometry();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_animatedHeight = -1;
        updateGeometry();
    });
}

int AuthCard::contentHeight() const {
    return m_layout->totalSizeHint().height() + 2 * padding;
}

QSize AuthCard::sizeHint() const {
    return {maxWidth, m_animatedHeight >= 0 ? m_animatedHeight : contentHeight()};
}

QSize AuthCard::minimumSizeHint() const {
    return {m_layout->totalMinimumSize().width() + 2 * padding, sizeHint().height()};
}

void AuthCard::animateNextChange() {
    m_animateFrom = height();
    // The content's new size is known once its layout has run.
    QTimer::singleShot(0, this, &AuthCard::startAnimation);
}

bool AuthCard::isAnimating() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

void AuthCard::startAnimation() {
    // After two calls of animateNextChange() in a row, the first timer uses up the recorded height
    // and the second one ends here.
    if (m_animateFrom < 0)
        return;
    // Runs any pending layout now, so contentHeight() measures the changed content.
    m_layout->activate();
    const int from = std::exchange(m_animateFrom, -1);
    const int to = contentHeight();
    m_animation->stop();
    if (from == to || !isVisible()) {
        // An animation stopped midway does not emit finished(), so the override is cleared here
        // too.
        m_animatedHeight = -1;
        updateGeometry();
        return;
    }
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    m_animation->start();
}

void AuthCard::placeContent() {
    // The content keeps its natural height; while the card is shorter it is clipped.
    const int inner = width() - 2 * padding;
    const int natural = contentHeight() - 2 * padding;
    const int visible = height() - 2 * padding;
    m_content->setGeometry(padding, padding, inner, natural);
    // With a natural height of 300 and a card of 248, 248 - 48 = 200 pixels are visible and the
    // mask hides the lower 100.
    if (visible < natural)
        m_content->setMask(QRegion(0, 0, inner, qMax(0, visible)));
    else
        m_content->clearMask();
}

void AuthCard::resizeEvent(QResizeEvent*) {
    placeContent();
}

bool AuthCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        if (m_animateFrom >= 0 && m_animatedHeight < 0)
            m_animatedHeight = m_animateFrom; // hold the old height until the animation starts
        if (isAnimating())
            m_animation->setEndValue(contentHeight()); // content settled further meanwhile
        updateGeometry();
        placeContent();
    }
    return QWidget::eventFilter(watched, event);
}

void AuthCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.fillPath(shape, QColor::fromRgba(Theme::palette().surface));
    p.setPen(QPen(QColor::fromRgba(Theme::palette().outlineVariant), 1));
    p.drawPath(shape);
}
