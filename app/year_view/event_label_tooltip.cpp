/*
 * Sizes itself to its text, places itself around a label inside the window, and paints a shadow, a
 * rounded box and the text. The widget is larger than the box by the shadow margin on each side,
 * and showFor, boxGeometry and paintEvent all apply that same margin.
 */
#include "event_label_tooltip.h"

#include <app/models/event_colors.h>
#include <app/ui/soft_shadow.h>
#include <app/ui/style/theme.h>
#include <app/year_view/year_view_style.h>

#include <QFontMetrics>
#include <QPainter>

using Style = YearViewStyle::Label;

namespace {
QFont tooltipFont() {
    return Theme::font(Style::tooltipTextSize, QFont::Medium);
}
} // namespace

EventLabelTooltip::EventLabelTooltip(QWidget* window)
    : QWidget(window) {
    setObjectName(QStringLiteral("EventLabelTooltip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void EventLabelTooltip::showFor(const QString& text, QRgb fill, const QRectF& label) {
    m_text = text;
    m_fill = fill;
    // Flags of 0 let line breaks count, so this is the widest line by the height of all lines.
    m_textSize = QFontMetrics(tooltipFont()).size(0, text);
    const int margin = Style::tooltipShadow;
    const QSize box(m_textSize.width() + 2 * Style::tooltipPaddingX,
                    m_textSize.height() + 2 * Style::tooltipPaddingY);
    const QSize outer = box + QSize(2 * margin, 2 * margin);

    // Centred over the label, its box 16 pixels from the label's centre; above when it fits.
    const QPointF center = label.center();
    int boxTop = int(center.y() - Style::tooltipGap) - box.height();
    if (boxTop < 0)
        boxTop = int(center.y() + Style::tooltipGap);
    const QWidget* window = parentWidget();
    // Never negative, so that qBound gets ordered limits even in a window narrower than the
    // tooltip, which then starts at 0.
    const int maxLeft = qMax(0, window->width() - outer.width());
    const int left = qBound(0, int(center.x()) - outer.width() / 2, maxLeft);
    // Moved up by the margin so that the box, not its shadow, starts at boxTop.
    setGeometry(QRect(QPoint(left, boxTop - margin), outer));
    raise();
    show();
    // Needed when the tooltip is already visible at the same place and only its text or colour
    // changed.
    update();
}

QRect EventLabelTooltip::boxGeometry() const {
    const int margin = Style::tooltipShadow;
    return geometry().adjusted(margin, margin, -margin, -margin);
}

void EventLabelTooltip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int margin = Style::tooltipShadow;
    const QRectF box = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    paintSoftShadow(painter, box, Style::tooltipRadius, margin);
    painter.setBrush(Theme::withOpacity(m_fill, Style::tooltipOpacity));
    painter.drawRoundedRect(box, Style::tooltipRadius, Style::tooltipRadius);
    painter.setFont(tooltipFont());
    painter.setPen(QColor::fromRgba(EventColors::textColor(m_fill)));
    painter.drawText(box.adjusted(Style::tooltipPaddingX, Style::tooltipPaddingY,
                                  -Style::tooltipPaddingX, -Style::tooltipPaddingY),
                     Qt::AlignLeft | Qt::AlignVCenter, m_text);
}
