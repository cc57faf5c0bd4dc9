/*
 * Paints choices that fade between an unchosen and a chosen look. The base class holds one
 * progress value, 0 for unchosen and 1 for chosen; setChosen() animates it, or sets it at once
 * while the widget is hidden. Each step goes through setProgress(), which requests a new layout
 * and a repaint, and the tile and the chip mix their colours by progress(). The chip also derives
 * its width from it, so its sizeHint() and paintEvent() must use the same measures.
 */
#include "onboarding_choices.h"

#include <app/ui/emoji/emoji_glyph_cache.h>
#include <app/ui/focus_ring.h>
#include <app/ui/style/theme.h>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace {

// Measures shared by the chip's size hint and its painting. The radius is half the height, which
// makes the ends full half circles; change the two together.
struct ChipStyle {
    static constexpr int height = 40;
    static constexpr int radius = 20;
    static constexpr int padding = 14;
    static constexpr int emojiSize = 18;
    static constexpr int emojiGap = 8;
    static constexpr int tickGap = 6;
    static constexpr int tickSize = 16;
    static constexpr int border = 2;
    static constexpr qreal chosenFill = 0.15;
};

// The points are fractions of `box`, so the tick scales with it. In a box of 16 it runs from about
// (2.9, 8.3) through (6.7, 11.8) to (13.4, 4.5). The painter keeps the pen and brush set here, so
// a caller that draws afterwards must set its own.
void drawTick(QPainter& painter, const QRectF& box, const QColor& color) {
    QPainterPath tick;
    tick.moveTo(box.left() + box.width() * 0.18, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.74);
    tick.lineTo(box.left() + box.width() * 0.84, box.top() + box.height() * 0.28);
    painter.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}

constexpr qreal tileRadius = 12;

} // namespace

AnimatedChoice::AnimatedChoice(QWidget* parent)
    : QAbstractButton(parent)
    , m_animation(new QVariantAnimation(this)) {
    setCursor(Qt::PointingHandCursor);
    // Focus comes by the Tab key and not by a click, so clicking does not bring up the focus ring.
    setFocusPolicy(Qt::TabFocus);
    m_animation->setDuration(animationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setProgress(value.toReal()); });
}

void AnimatedChoice::setChosen(bool chosen) {
    // Repeating the current state leaves a running animation alone instead of restarting it.
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    m_animation->stop();
    // Starts from the progress reached so far: a choice undone at 0.6 fades from 0.6 to 0 rather
    // than jumping to 1 first.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(chosen ? 1.0 : 0.0);
    if (isVisible())
        m_animation->start();
    else
        setProgress(chosen ? 1.0 : 0.0);
    // The chip's font weight follows isChosen() and not the progress, so a repaint is due as soon
    // as the state changes.
    update();
}

void AnimatedChoice::setProgress(qreal progress) {
    m_progress = progress;
    // A choice whose size follows its look asks its parent to place it again.
    updateGeometry();
    update();
}

// Mixes each channel in a straight line, alpha included: 0.2 to 0.6 at t = 0.5 gives 0.4. `t` is
// expected within 0 and 1, where the result stays between the two colours.
QColor AnimatedChoice::blend(const QColor& from, const QColor& to, qreal t) {
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                            from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

WeekOptionTile::WeekOptionTile(const QString& label, QWidget* parent)
    : AnimatedChoice(parent) {
    setText(label);
    setMinimumHeight(64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WeekOptionTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal t = progress();
    // A gap outside the tile's own border leaves room for the focus ring.
    const qreal gap = FocusRing::width + 1;
    // The border's pen is 2 wide and centred on this edge, so 1 of it falls outside the box. The
    // extra 1 in `gap` takes that up and leaves FocusRing::width free.
    const QRectF box = QRectF(rect()).adjusted(gap, gap, -gap, -gap);
    // The fade starts from the primary colour at opacity 0, not from plain transparent, which is
    // black and would darken the steps between.
    painter.setPen(QPen(blend(Theme::withOpacity(Theme::palette().primary, 0),
                              QColor::fromRgba(Theme::palette().primary), t),
                        2));
    painter.setBrush(blend(QColor::fromRgba(Theme::palette().surfaceContainerLow),
                           QColor::fromRgba(Theme::palette().primaryContainer), t));
    painter.drawRoundedRect(box, tileRadius, tileRadius);
    painter.setFont(Theme::font(TypeScale::subtitle, QFont::DemiBold));
    painter.setPen(blend(QColor::fromRgba(Theme::palette().onSurface),
                         QColor::fromRgba(Theme::palette().onPrimaryContainer), t));
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus())
        FocusRing::paint(painter, rect(), tileRadius + gap);
}

TemplateChip::TemplateChip(const QString& emoji, const QString& name, QColor color, QWidget* parent)
    : AnimatedChoice(parent)
    , m_emoji(emoji)
    , m_color(color) {
    setText(name);
    setFixedHeight(ChipStyle::height);
}

// `lead` is the room up to the name: 28 for both paddings, 22 for the emoji's box and 8 for the
// gap, 58 in all. The 4 added to the emoji size must match `emojiBox` in paintEvent().
QSize TemplateChip::sizeHint() const {
    // As wide as its look: the tick's room opens and closes with the change, so a chip grows
    // smoothly instead of jumping, and an unchosen one keeps no empty space.
    const int lead = ChipStyle::padding * 2 + ChipStyle::emojiSize + 4 + ChipStyle::emojiGap;
    const int unchosen =
        lead + QFontMetrics(Theme::font(TypeScale::body, QFont::Medium)).horizontalAdvance(text());
    const int chosen =
        lead +
        QFontMetrics(Theme::font(TypeScale::body, QFont::DemiBold)).horizontalAdvance(text()) +
        ChipStyle::tickGap + ChipStyle::tickSize;
    // For a name 60 wide in medium and 64 in demi-bold the ends are 118 and 144, and halfway the
    // chip is 131 wide. Rounding up avoids losing a fraction of a pixel.
    return {int(std::ceil(unchosen + (chosen - unchosen) * progress())), ChipStyle::height};
}

void TemplateChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal t = progress();
    QColor fill = m_color;
    fill.setAlphaF(float(ChipStyle::chosenFill));
    QColor border = m_color;
    // At progress 0 the border is fully transparent, so an unchosen chip shows none.
    border.setAlphaF(float(t));
    painter.setPen(QPen(border, ChipStyle::border));
    painter.setBrush(blend(QColor::fromRgba(Theme::palette().surfaceContainerLow), fill, t));
    // Half the pen's width moves the stroke inside the widget, where it is not clipped; taking the
    // same 1 off the radius gives the stroke's outer edge the full 20.
    const qreal inset = ChipStyle::border / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                            ChipStyle::radius - inset, ChipStyle::radius - inset);

    int x = ChipStyle::padding;
    painter.setPen(QColor::fromRgba(Theme::palette().onSurface));
    painter.setFont(EmojiGlyphCache::font(ChipStyle::emojiSize));
    const QRect emojiBox(x, 0, ChipStyle::emojiSize + 4, height());
    painter.drawText(emojiBox, Qt::AlignCenter, m_emoji);
    // QRect::right() is the last pixel inside the box, hence the + 1: a box at 14 that is 22 wide
    // ends at 35, and the name starts at 36 + 8 = 44.
    x = emojiBox.right() + 1 + ChipStyle::emojiGap;

    const QFont nameFont =
        Theme::font(TypeScale::body, isChosen() ? QFont::DemiBold : QFont::Medium);
    painter.setFont(nameFont);
    const int nameWidth = QFontMetrics(nameFont).horizontalAdvance(text());
    painter.drawText(QRect(x, 0, nameWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
    // The tick fades in with the progress, and an unchosen chip at rest skips it.
    if (t > 0) {
        painter.setOpacity(t);
        const qreal tickX = x + nameWidth + ChipStyle::tickGap;
        drawTick(painter,
                 QRectF(tickX, (height() - ChipStyle::tickSize) / 2.0, ChipStyle::tickSize,
                        ChipStyle::tickSize),
                 m_color);
    }
    if (hasFocus()) {
        // The tick's opacity would otherwise apply to the ring as well and make it fade during the
        // animation.
        painter.setOpacity(1);
        FocusRing::paint(painter, rect(), ChipStyle::radius);
    }
}
