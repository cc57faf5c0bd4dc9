/*
 * Draws a floating card button by hand. The widget is larger than its card by shadowMargin on each
 * side, and painting and hit testing both take the card from cardRect(). sizeHint() and
 * paintEvent() use the same fonts, paddings and gap, so a change to one needs the other to follow.
 * The arrow's direction is the only state kept here.
 */
#include "today_button.h"

#include <app/ui/soft_shadow.h>
#include <app/ui/style/theme.h>
#include <app/year_view/year_view_style.h>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

using Style = YearViewStyle::TodayButton;

namespace {
constexpr int paddingX = 12;
constexpr int paddingY = 9;
constexpr int gap = 10;
const QString title = QStringLiteral("Today");
const QString subtitle = QStringLiteral("Back to current month");
} // namespace

TodayButton::TodayButton(QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(QStringLiteral("TodayButton"));
    // paintEvent() draws `title` itself; this text gives assistive tools a name to read.
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);     // the year view keeps the keyboard
    resize(TodayButton::sizeHint()); // not virtual: a subclass is not built yet
}

void TodayButton::setArrowDown(bool down) {
    // The year view calls this on every placement, so an unchanged direction costs no repaint.
    if (m_arrowDown == down)
        return;
    m_arrowDown = down;
    update();
}

QSize TodayButton::sizeHint() const {
    const QFontMetrics titleMetrics(Theme::font(Style::titleTextSize, QFont::Bold));
    const QFontMetrics subtitleMetrics(Theme::font(Style::subtitleTextSize));
    const int textWidth =
        qMax(titleMetrics.horizontalAdvance(title), subtitleMetrics.horizontalAdvance(subtitle));
    const int textHeight = titleMetrics.height() + subtitleMetrics.height();
    // Beside the square and the wider text line, the width takes 24 + 10 + 16 = 50 pixels.
    return QSize(2 * paddingX + int(Style::squareSize) + gap + textWidth + 2 * shadowMargin,
                 2 * paddingY + qMax(int(Style::squareSize), textHeight) + 2 * shadowMargin);
}

QRect TodayButton::cardRect() const {
    return rect().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

bool TodayButton::hitButton(const QPoint& pos) const {
    // A press on the shadow's margin is not taken by the button.
    return cardRect().contains(pos);
}

void TodayButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect box = cardRect();
    paintSoftShadow(painter, box, Style::radius, shadowMargin, 4);
    // A 1 pixel pen straddles its path: moved in by half, an edge at 8 fills exactly pixel 8.
    const QRectF card = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(Theme::palette().border), 1));
    painter.setBrush(
        Theme::withOpacity(Theme::palette().card, isDown() ? 1.0 : Style::fillOpacity));
    painter.drawRoundedRect(card, Style::radius, Style::radius);

    const QRectF square(box.left() + paddingX, box.center().y() + 0.5 - Style::squareSize / 2,
                        Style::squareSize, Style::squareSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(Theme::palette().accent));
    painter.drawRoundedRect(square, Style::squareRadius, Style::squareRadius);

    // The arrow: a stem with a head, pointing towards the current month.
    const qreal half = Style::squareSize * 0.22;
    const QPointF c = square.center();
    // y grows downwards, so 1 puts the tip below the centre; -1 mirrors stem and head alike.
    const qreal dir = m_arrowDown ? 1 : -1;
    QPainterPath arrow;
    arrow.moveTo(c.x(), c.y() - dir * half);
    arrow.lineTo(c.x(), c.y() + dir * half);
    // Both sides of the head run 0.8 of `half` across and along, so they slant at 45 degrees.
    arrow.moveTo(c.x() - half * 0.8, c.y() + dir * half * 0.2);
    arrow.lineTo(c.x(), c.y() + dir * half);
    arrow.lineTo(c.x() + half * 0.8, c.y() + dir * half * 0.2);
    painter.setPen(QPen(QColor::fromRgba(Theme::palette().onAccent), 2, Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    // The accent brush is still set and would fill the open head.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arrow);

    const QFont titleFont = Theme::font(Style::titleTextSize, QFont::Bold);
    const QFont subtitleFont = Theme::font(Style::subtitleTextSize);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    const qreal left = square.right() + gap;
    const qreal top =
        box.top() + (box.height() - titleMetrics.height() - subtitleMetrics.height()) / 2.0;
    painter.setFont(titleFont);
    painter.setPen(QColor::fromRgba(Theme::palette().textStrong));
    // drawText() takes the baseline, hence the ascent added to each line's top.
    painter.drawText(QPointF(left, top + titleMetrics.ascent()), title);
    painter.setFont(subtitleFont);
    painter.setPen(QColor::fromRgba(Theme::palette().textSecondary));
    painter.drawText(QPointF(left, top + titleMetrics.height() + subtitleMetrics.ascent()),
                     subtitle);
}
