/*
 * Shows the laid-out sections through a scrolling viewport, with the scroll bar's value as the
 * offset between content and viewport coordinates. Painting takes glyphs from the shared cache and
 * puts placeholders for new ones once its time is spent. It then starts a zero-interval timer
 * whose short slices draw the glyphs still missing in and around the view, and repaint if some in
 * view were missing. Scrolling and new sections start the same timer, and they also report a
 * change of the section at the top.
 */
#include "emoji_grid_view.h"

#include <app/ui/emoji/emoji_catalog.h>
#include <app/ui/emoji/emoji_glyph_cache.h>
#include <app/ui/style/theme.h>

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace {

struct GridStyle {
    static constexpr int titleFontSize = TypeScale::small;
    static constexpr int titleIndent = 6;
    static constexpr qreal cellRadius = 8;
    static constexpr int cellInset = 2;
    static constexpr int placeholderSize = 20;
    // How far around the view glyphs are drawn ahead, in view heights.
    static constexpr qreal aheadBelow = 2.0;
    static constexpr qreal aheadAbove = 0.5;
    // Idle drawing gives the event loop back after this long.
    static constexpr int idleSliceMs = 6;
    // A frame draws new glyphs for at most this long; the rest follow in idle time, so
    // that a long jump never stalls scrolling.
    static constexpr int frameBudgetMs = 12;
};

} // namespace

EmojiGridView::EmojiGridView(int cellSize, int glyphSize, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_layout(cellSize)
    , m_glyphSize(glyphSize) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, QColor::fromRgba(Theme::palette().card));
    viewport()->setPalette(palette);
    verticalScrollBar()->setSingleStep(cellSize);
    // A single shot with no interval fires once pending events are handled. Starting it again
    // while it waits just restarts it, so many requests make one pass.
    m_prerender.setSingleShot(true);
    m_prerender.setInterval(0);
    connect(&m_prerender, &QTimer::timeout, this, &EmojiGridView::prerender);
}

void EmojiGridView::setSections(QList<EmojiGridLayout::Section> sections, bool keepPosition) {
    // Read before the range is updated, since a shorter range would clamp the value.
    const int position = offset();
    m_layout.setSections(std::move(sections));
    // These refer to places in the old sections, which may now hold other emoji or none.
    m_hovered = m_pressed = {};
    updateScrollRange();
    verticalScrollBar()->setValue(keepPosition ? position : 0);
    // Needed because the scroll value may stay the same, and then no scrolling would repaint the
    // new content.
    viewport()->update();
    reportSection();
    m_prerender.start();
}

// The scroll bar clamps the value, so a short last section may stop below the top edge and not
// become the current one.
void EmojiGridView::scrollToSection(int section) {
    verticalScrollBar()->setValue(m_layout.sectionTop(section));
}

// With a title height of 28 it looks 14 pixels below the top edge: a section starting at 68 is
// current from offset 54 on.
int EmojiGridView::currentSection() const {
    // A title just scrolled under the top edge already counts as its section.
    return m_layout.sectionAt(offset() + EmojiGridLayout::titleHeight / 2);
}

QRect EmojiGridView::visualRect(EmojiGridLayout::Item item) const {
    return m_layout.cellRect(item).translated(0, -offset());
}

EmojiGridLayout::Item EmojiGridView::itemAt(QPoint viewportPoint) const {
    return m_layout.itemAt(viewportPoint + QPoint(0, offset()));
}

bool EmojiGridView::glyphsReady() const {
    const QStringList visible = textsIn(offset(), offset() + viewport()->height());
    return EmojiGlyphCache::containsAll(visible, m_glyphSize, m_layout.cellSize(),
                                        viewport()->devicePixelRatioF());
}

int EmojiGridView::offset() const {
    return verticalScrollBar()->value();
}

void EmojiGridView::updateScrollRange() {
    // The width goes first, because the column count decides the content's height.
    m_layout.setWidth(viewport()->width());
    const int viewHeight = viewport()->height();
    // Content 900 high in a view of 300 scrolls from 0 to 600. Content that fits gets an empty
    // range, which hides the bar.
    verticalScrollBar()->setRange(0, std::max(0, m_layout.height() - viewHeight));
    verticalScrollBar()->setPageStep(viewHeight);
}

void EmojiGridView::paintEvent(QPaintEvent* event) {
    // Starts the clock that paintCell() checks before drawing a new glyph.
    m_frame.start();
    QPainter painter(viewport());
    // The exposed area is moved into content coordinates and the painter shifted the other way, so
    // the painting code can use the layout's rectangles unchanged.
    const QRect visible = event->rect().translated(0, offset());
    painter.translate(0, -offset());
    // This is -1 when there are no sections, and the loop is then skipped.
    const int first = m_layout.sectionAt(visible.top());
    for (int s = first; s >= 0 && s < m_layout.sections().size(); ++s) {
        if (m_layout.sectionTop(s) > visible.bottom())
            break;
        paintSection(painter, s, visible);
    }
    // Glyphs that this frame put off are drawn in the idle pass.
    m_prerender.start();
}

void EmojiGridView::paintSection(QPainter& painter, int section, const QRect& visible) {
    const QRect title = m_layout.titleRect(section);
    if (title.intersects(visible)) {
        painter.setPen(QColor::fromRgba(Theme::palette().onSurfaceVariant));
        painter.setFont(Theme::font(GridStyle::titleFontSize, QFont::Medium));
        painter.drawText(title.adjusted(GridStyle::titleIndent, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter, m_layout.sections()[section].title);
    }
    if (m_layout.sections()[section].items.isEmpty()) {
        painter.setFont(Theme::font(TypeScale::body));
        painter.drawText(m_layout.bodyRect(section), Qt::AlignCenter, m_emptyText);
        return;
    }
    // QRect::bottom() is the last row of pixels inside, while itemsIn() takes an exclusive end,
    // hence the + 1. The band may cross several sections, so the items of the others are left out.
    for (const auto& item : m_layout.itemsIn(visible.top(), visible.bottom() + 1))
        if (item.section == section)
            paintCell(painter, item);
}

void EmojiGridView::paintCell(QPainter& painter, EmojiGridLayout::Item item) {
    const QRect cell = m_layout.cellRect(item);
    if (item == m_hovered || item == m_pressed) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(item == m_pressed
                                              ? Theme::palette().surfaceContainerHighest
                                              : Theme::palette().surfaceContainerHigh));
        const int inset = GridStyle::cellInset;
        painter.drawRoundedRect(cell.adjusted(inset, inset, -inset, -inset), GridStyle::cellRadius,
                                GridStyle::cellRadius);
    }
    const QString text = EmojiCatalog::text(m_layout.emojiAt(item));
    const qreal dpr = viewport()->devicePixelRatioF();
    // A cached glyph is drawn however late the frame is; a missing one gets a dot once the budget
    // is spent.
    if (!EmojiGlyphCache::contains(text, m_glyphSize, m_layout.cellSize(), dpr) &&
        m_frame.elapsed() >= GridStyle::frameBudgetMs) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(Theme::palette().surfaceContainer));
        QRect dot(0, 0, GridStyle::placeholderSize, GridStyle::placeholderSize);
        dot.moveCenter(cell.center());
        painter.drawEllipse(dot);
        return;
    }
    const QPixmap glyph = EmojiGlyphCache::glyph(text, m_glyphSize, m_layout.cellSize(), dpr);
    // The pixmap can be slightly larger than the cell, as its side is rounded up to whole device
    // pixels, so it is centred by its real size.
    const QSizeF size = glyph.deviceIndependentSize();
    painter.drawPixmap(QPointF(cell.x() + (cell.width() - size.width()) / 2,
                               cell.y() + (cell.height() - size.height()) / 2),
                       glyph);
}

QStringList EmojiGridView::textsIn(int top, int bottom) const {
    QStringList texts;
    // Near the top of the content the band drawn ahead may start above 0. If it ends there too,
    // itemsIn() returns an empty list.
    for (const auto& item : m_layout.itemsIn(std::max(0, top), bottom))
        texts.append(EmojiCatalog::text(m_layout.emojiAt(item)));
    return texts;
}

// Draws one slice of missing glyphs. A hidden view stops the chain of slices, and the next paint
// starts it again.
void EmojiGridView::prerender() {
    if (!isVisible())
        return;
    const int view = viewport()->height();
    const int top = offset();
    const qreal dpr = viewport()->devicePixelRatioF();
    const QStringList visible = textsIn(top, top + view);
    // What is in view first, then what scrolling meets next.
    const bool visibleDone =
        EmojiGlyphCache::containsAll(visible, m_glyphSize, m_layout.cellSize(), dpr);
    QStringList texts = visible;
    // For a view of 400 at offset 1000, the order is 1000 to 1400 in view, then 1400 to 2200
    // below, then 800 to 1000 above.
    texts += textsIn(top + view, top + int(view * (1 + GridStyle::aheadBelow)));
    texts += textsIn(top - int(view * GridStyle::aheadAbove), top);
    const bool done = EmojiGlyphCache::prepare(texts, m_glyphSize, m_layout.cellSize(), dpr,
                                               GridStyle::idleSliceMs);
    // The flag was taken before drawing, so the slice that completes the view still repaints it.
    // The pass after that paint finds the view complete and asks for no further update, which ends
    // the cycle.
    if (!visibleDone)
        viewport()->update(); // placeholders become glyphs
    // Going back through the timer lets input and painting run between slices.
    if (!done)
        m_prerender.start();
}

void EmojiGridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    // A new width moves the section tops, so the current section can change without any scrolling.
    reportSection();
}

void EmojiGridView::scrollContentsBy(int, int dy) {
    // Moves the pixels already painted, leaving just the uncovered strip to paint.
    viewport()->scroll(0, dy);
    // The content moves under a still pointer without a mouse event. The offset is already the new
    // one here, so the old highlight is repainted where it now lies.
    setHovered(itemAt(viewport()->mapFromGlobal(QCursor::pos())));
    reportSection();
    m_prerender.start();
}

// Emits on a change alone, so it can be called after each scroll step. Content without sections is
// reported as -1.
void EmojiGridView::reportSection() {
    const int section = currentSection();
    if (section == m_reportedSection)
        return;
    m_reportedSection = section;
    emit currentSectionChanged(section);
}

void EmojiGridView::setHovered(EmojiGridLayout::Item item) {
    if (item == m_hovered)
        return;
    if (m_hovered.isValid())
        viewport()->update(visualRect(m_hovered));
    m_hovered = item;
    if (item.isValid())
        viewport()->update(visualRect(item));
    viewport()->setCursor(item.isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void EmojiGridView::mouseMoveEvent(QMouseEvent* event) {
    setHovered(itemAt(event->position().toPoint()));
}

void EmojiGridView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = itemAt(event->position().toPoint());
    if (m_pressed.isValid())
        viewport()->update(visualRect(m_pressed));
}

// A click counts if the release is on the item that was pressed; dragging off it cancels.
void EmojiGridView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed.isValid())
        return;
    const auto pressed = m_pressed;
    // Cleared before the signal, so a slot that replaces the sections finds no press in progress.
    m_pressed = {};
    viewport()->update(visualRect(pressed));
    if (itemAt(event->position().toPoint()) == pressed)
        emit emojiClicked(m_layout.emojiAt(pressed));
}

bool EmojiGridView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto item = itemAt(help->pos());
        if (item.isValid())
            QToolTip::showText(help->globalPos(), EmojiCatalog::name(m_layout.emojiAt(item)),
                               viewport(), visualRect(item));
        else
            QToolTip::hideText();
        // The tooltip event ends here, whether a tip was shown or hidden.
        return true;
    }
    // No move event follows once the pointer has left, so the highlight is cleared here before the
    // base class gets the event.
    if (event->type() == QEvent::Leave)
        setHovered({});
    return QAbstractScrollArea::viewportEvent(event);
}
