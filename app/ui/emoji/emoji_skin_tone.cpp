/*
 * Provides the two widgets for choosing a skin tone: a button showing the current one and a card
 * with one cell per tone. Both draw the same sample hand through the glyph cache. Neither changes
 * its own tone on a click: they emit a signal, and the owner answers by calling setTone(). In the
 * panel, optionRect() is the shared geometry behind painting and hit testing, so what lights up is
 * what a click chooses.
 */
#include "emoji_skin_tone.h"

#include <app/ui/emoji/emoji_glyph_cache.h>
#include <app/ui/style/theme.h>

#include <QMouseEvent>
#include <QPainter>

namespace {

struct ToneStyle {
    // Taken from the panel's public constant, because the picker uses the same margin to line up
    // the card.
    static constexpr int shadow = EmojiSkinTonePanel::shadowMargin;
    static constexpr int shadowLayerAlpha = 5;
    static constexpr int padding = 10;
    static constexpr int titleHeight = 20;
    static constexpr int titleFontSize = TypeScale::small;
    static constexpr int spacing = 4;
    static constexpr qreal radius = 8;
};

// The cell's width serves as the size of the glyph's box, so cells are expected to be square.
void paintGlyph(QPainter& painter, const QString& text, int glyphSize, const QRect& cell,
                qreal dpr) {
    const QPixmap glyph = EmojiGlyphCache::glyph(text, glyphSize, cell.width(), dpr);
    painter.drawPixmap(cell.topLeft(), glyph);
}

} // namespace

QString skinToneSample(EmojiCatalog::SkinTone tone) {
    // Looked up at the first call and kept, since the sample is needed on every repaint.
    static const int hand = EmojiCatalog::indexOf(QStringLiteral("✋"));
    return EmojiCatalog::text(EmojiCatalog::withSkinTone(hand, tone));
}

EmojiSkinToneButton::EmojiSkinToneButton(int glyphSize, QWidget* parent)
    : QWidget(parent)
    , m_glyphSize(glyphSize) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(EmojiSkinToneButton::sizeHint()); // not virtual: a subclass is not built yet
}

void EmojiSkinToneButton::setTone(EmojiCatalog::SkinTone tone) {
    m_tone = tone;
    update();
}

void EmojiSkinToneButton::setChecked(bool checked) {
    m_checked = checked;
    update();
}

QSize EmojiSkinToneButton::sizeHint() const {
    return QSize(m_glyphSize + padding, m_glyphSize + padding);
}

void EmojiSkinToneButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered || m_checked) {
        // The checked colour wins over the hover colour while the panel is open.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(m_checked ? Theme::palette().primaryContainer
                                                    : Theme::palette().surfaceContainerHigh));
        painter.drawRoundedRect(rect(), ToneStyle::radius, ToneStyle::radius);
    }
    paintGlyph(painter, skinToneSample(m_tone), m_glyphSize, rect(), devicePixelRatioF());
}

void EmojiSkinToneButton::enterEvent(QEnterEvent*) {
    m_hovered = true;
    update();
}

void EmojiSkinToneButton::leaveEvent(QEvent*) {
    m_hovered = false;
    update();
}

void EmojiSkinToneButton::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the button does not count, so a press can be cancelled by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

EmojiSkinTonePanel::EmojiSkinTonePanel(const QString& title, int cellSize, int glyphSize,
                                       QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_cellSize(cellSize)
    , m_glyphSize(glyphSize) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would not
    // light up a cell.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    resize(EmojiSkinTonePanel::sizeHint()); // not virtual: a subclass is not built yet
}

void EmojiSkinTonePanel::setTone(EmojiCatalog::SkinTone tone) {
    m_tone = tone;
    update();
}

QRect EmojiSkinTonePanel::optionRect(EmojiCatalog::SkinTone tone) const {
    // One spacing is taken off because there is one gap fewer than there are cells.
    const int rowWidth =
        EmojiCatalog::skinToneCount * (m_cellSize + ToneStyle::spacing) - ToneStyle::spacing;
    const int left = (width() - rowWidth) / 2;
    // The tone's number is its column: with cells of 36 and gaps of 4, each tone starts 40 further
    // right. The top leaves room for shadow, padding and title.
    return QRect(left + int(tone) * (m_cellSize + ToneStyle::spacing),
                 ToneStyle::shadow + ToneStyle::padding + ToneStyle::titleHeight, m_cellSize,
                 m_cellSize);
}

QSize EmojiSkinTonePanel::sizeHint() const {
    const int rowWidth =
        EmojiCatalog::skinToneCount * (m_cellSize + ToneStyle::spacing) - ToneStyle::spacing;
    // Must agree with optionRect(): at this size the row starts exactly one padding inside the
    // card. With cells of 36 the height is 2 * 10 + 20 + 36 = 76 plus the shadow on both sides.
    return QSize(rowWidth + 2 * (ToneStyle::padding + ToneStyle::shadow),
                 2 * (ToneStyle::padding + ToneStyle::shadow) + ToneStyle::titleHeight +
                     m_cellSize);
}

void EmojiSkinTonePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(ToneStyle::shadow, ToneStyle::shadow,
                                                -ToneStyle::shadow, -ToneStyle::shadow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::withAlpha(Theme::palette().shadow, ToneStyle::shadowLayerAlpha));
    // Painted before the card, which covers the middle and leaves the rim visible. The shift of 2
    // makes the shadow fall slightly downwards.
    for (int grow = 1; grow <= ToneStyle::shadow; ++grow)
        painter.drawRoundedRect(card.adjusted(-grow, -grow + 2, grow, grow + 2),
                                ToneStyle::radius + grow, ToneStyle::radius + grow);
    painter.setPen(QColor::fromRgba(Theme::palette().outlineVariant));
    painter.setBrush(QColor::fromRgba(Theme::palette().card));
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), ToneStyle::radius,
                            ToneStyle::radius);
    painter.setPen(QColor::fromRgba(Theme::palette().onSurfaceVariant));
    painter.setFont(Theme::font(ToneStyle::titleFontSize, QFont::Medium));
    // Raised by 4, the title spans 6 to 26 below the card's top edge, while the cells start at 30.
    const QRect titleRect(int(card.left()) + ToneStyle::padding,
                          int(card.top()) + ToneStyle::padding - 4,
                          int(card.width()) - 2 * ToneStyle::padding, ToneStyle::titleHeight);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, m_title);
    for (int t = 0; t < EmojiCatalog::skinToneCount; ++t) {
        const auto tone = EmojiCatalog::SkinTone(t);
        const QRect cell = optionRect(tone);
        // The chosen tone keeps its own fill and outline even under the pointer; the outline sets
        // it apart from a cell that is merely hovered.
        if (tone == m_tone || t == m_hovered) {
            painter.setPen(tone == m_tone ? QPen(QColor::fromRgba(Theme::palette().primary), 1.5)
                                          : Qt::NoPen);
            painter.setBrush(QColor::fromRgba(tone == m_tone
                                                  ? Theme::palette().primaryContainer
                                                  : Theme::palette().surfaceContainerHigh));
            // Inset by 1 so that the 1.5 wide outline stays within the cell.
            painter.drawRoundedRect(QRectF(cell).adjusted(1, 1, -1, -1), ToneStyle::radius,
                                    ToneStyle::radius);
        }
        paintGlyph(painter, skinToneSample(tone), m_glyphSize, cell, devicePixelRatioF());
    }
}

int EmojiSkinTonePanel::optionAt(QPoint point) const {
    for (int t = 0; t < EmojiCatalog::skinToneCount; ++t)
        if (optionRect(EmojiCatalog::SkinTone(t)).contains(point))
            return t;
    // Gaps between cells, the title and the shadow belong to no option.
    return -1;
}

void EmojiSkinTonePanel::mouseMoveEvent(QMouseEvent* event) {
    const int option = optionAt(event->position().toPoint());
    // Repaints only when the pointer crosses into another cell or a gap, not on every move.
    if (option != m_hovered) {
        m_hovered = option;
        update();
    }
}

void EmojiSkinTonePanel::mouseReleaseEvent(QMouseEvent* event) {
    const int option = optionAt(event->position().toPoint());
    // The cell under the release decides, not the one where the press began.
    if (event->button() == Qt::LeftButton && option >= 0)
        emit toneChosen(EmojiCatalog::SkinTone(option));
}

void EmojiSkinTonePanel::leaveEvent(QEvent*) {
    // No move event arrives once the pointer is outside, so the highlight has to be dropped here.
    m_hovered = -1;
    update();
}
