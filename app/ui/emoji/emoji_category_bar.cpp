/*
 * Paints a row of equally wide icon tabs and turns pointer positions into tab indexes for
 * hovering, clicks and tooltips. The current and the hovered tab are kept as indexes, with -1 for
 * none, and a change to either repaints the bar. A click only emits tabClicked; the highlighted
 * tab stays the same until setCurrent is called.
 */
#include "emoji_category_bar.h"

#include <app/ui/emoji/emoji_glyph_cache.h>
#include <app/ui/style/theme.h>

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

struct BarStyle {
    static constexpr int height = 40;
    static constexpr int indicatorHeight = 2;
    static constexpr int indicatorInset = 5;
    static constexpr int hoverInset = 3;
};

} // namespace

EmojiCategoryBar::EmojiCategoryBar(int iconSize, QWidget* parent)
    : QWidget(parent)
    , m_iconSize(iconSize) {
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // not show.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void EmojiCategoryBar::setTabs(QList<Tab> tabs) {
    m_tabs = std::move(tabs);
    // Keeps the index inside a shorter list: with tab 7 current and 5 tabs left it becomes 4, and
    // with no tabs -1.
    m_current = std::min(m_current, int(m_tabs.size()) - 1);
    // The old index may name another tab or none now; the next mouse move finds it again.
    m_hovered = -1;
    update();
}

void EmojiCategoryBar::setCurrent(int tab) {
    if (tab == m_current)
        return;
    m_current = tab;
    update();
}

QRect EmojiCategoryBar::tabRect(int tab) const {
    if (m_tabs.isEmpty())
        return {};
    const int count = int(m_tabs.size());
    // Both edges are computed from the full width, so rounding leaves no gaps: 3 tabs over 100
    // pixels have their edges at 0, 33, 66 and 100.
    const int left = tab * width() / count;
    const int right = (tab + 1) * width() / count;
    // The bottom pixel row is left to the separator line.
    return QRect(left, 0, right - left, height() - 1);
}

int EmojiCategoryBar::tabAt(QPoint point) const {
    if (m_tabs.isEmpty() || !rect().contains(point))
        return -1;
    // With 3 tabs over 100 pixels, x = 50 gives 150 / 100 = 1, the middle tab.
    return std::min(int(m_tabs.size()) - 1, point.x() * int(m_tabs.size()) / std::max(1, width()));
}

QSize EmojiCategoryBar::sizeHint() const {
    return QSize(int(m_tabs.size()) * (m_iconSize + 8), BarStyle::height);
}

void EmojiCategoryBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(0, height() - 1, width(), 1),
                     QColor::fromRgba(Theme::palette().surfaceContainerHigh));
    const qreal dpr = devicePixelRatioF();
    const int box = m_iconSize + iconPadding;
    for (int t = 0; t < m_tabs.size(); ++t) {
        const QRect r = tabRect(t);
        const bool active = t == m_current || t == m_hovered;
        if (t == m_hovered && t != m_current) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(Theme::palette().surfaceContainer));
            // The shorter side decides, so the circle fits narrow tabs too. In a bar 40 high, a
            // wide tab gives 39 - 6 = 33.
            const int side = std::min(r.width(), r.height()) - 2 * BarStyle::hoverInset;
            QRect circle(0, 0, side, side);
            circle.moveCenter(r.center());
            painter.drawEllipse(circle);
        }
        const auto look = active ? EmojiGlyphCache::Look::Colour : EmojiGlyphCache::Look::Muted;
        // The device pixel ratio is passed along so that the glyph can suit the screen's density.
        const QPixmap icon = EmojiGlyphCache::glyph(m_tabs[t].icon, m_iconSize, box, dpr, look);
        QRect target(QPoint(), QSize(box, box));
        target.moveCenter(r.center());
        painter.drawPixmap(target.topLeft(), icon);
        // Drawn after the separator, which it covers along the bottom row.
        if (t == m_current)
            painter.fillRect(
                QRect(r.left() + BarStyle::indicatorInset, height() - BarStyle::indicatorHeight,
                      r.width() - 2 * BarStyle::indicatorInset, BarStyle::indicatorHeight),
                QColor::fromRgba(Theme::palette().primary));
    }
}

void EmojiCategoryBar::mouseMoveEvent(QMouseEvent* event) {
    setHovered(tabAt(event->position().toPoint()));
}

void EmojiCategoryBar::mouseReleaseEvent(QMouseEvent* event) {
    // A release can arrive from outside the bar when the press began inside; tabAt then gives -1
    // and nothing is emitted.
    const int tab = tabAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && tab >= 0)
        emit tabClicked(tab);
}

void EmojiCategoryBar::leaveEvent(QEvent*) {
    setHovered(-1);
}

bool EmojiCategoryBar::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int tab = tabAt(help->pos());
        // Passing the tab's rectangle makes the tip vanish once the pointer leaves that tab, so a
        // neighbour does not keep the wrong name.
        if (tab >= 0)
            QToolTip::showText(help->globalPos(), m_tabs[tab].name, this, tabRect(tab));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void EmojiCategoryBar::setHovered(int tab) {
    // Mouse moves within one tab end here, without a repaint.
    if (tab == m_hovered)
        return;
    m_hovered = tab;
    setCursor(tab >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}
