/*
 * Paints the swatches and turns pointer and key input into chosen() or dismissed(). swatchRect()
 * is the single source of geometry for painting, hit-testing, partial updates and the accessible
 * items. Mouse and arrows both move one mark, m_hovered, through setHovered(), which also repaints
 * and announces the change. The popup does not close itself; whoever receives its signals does
 * that.
 */
#include "color_palette_popup.h"

#include <app/ui/chooser_icons.h>
#include <app/ui/painted_items_accessible.h>
#include <app/ui/style/theme.h>
#include <app/utils/editor_color.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

ColorPalettePopup::ColorPalettePopup(QStringList colors, QString selectedColor, QWidget* parent)
    : PopupCard(parent)
    , m_colors(std::move(colors))
    , m_selectedColor(std::move(selectedColor)) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    resize(ColorPalettePopup::sizeHint()); // not virtual: a subclass is not built yet
}

// Any index out of range is simply unmarked. The comparison is case-sensitive, so "#AABBCC" is not
// marked when "#aabbcc" is selected.
bool ColorPalettePopup::isMarked(int index) const {
    return index >= 0 && index < m_colors.size() && m_colors[index] == m_selectedColor;
}

QRect ColorPalettePopup::swatchRect(int index) {
    // Index 7 is column 2 of row 1: with a pitch of 32 its swatch starts at (12 + 64, 12 + 32) =
    // (76, 44).
    const int pitch = Style::swatchSize + Style::spacing;
    return {Style::padding + (index % Style::perRow) * pitch,
            Style::padding + (index / Style::perRow) * pitch, Style::swatchSize, Style::swatchSize};
}

int ColorPalettePopup::swatchAt(QPoint point) const {
    for (int index = 0; index < m_colors.size(); ++index) {
        const QRectF swatch = swatchRect(index);
        const QPointF d = QPointF(point) + QPointF(0.5, 0.5) - swatch.center();
        // Compares squared distances from the pixel's centre with the squared radius, 13 * 13 =
        // 169. The point (12, 12), a corner of the first swatch's square, is 12.5 away on each
        // axis, 312.5 in all, and so misses.
        if (d.x() * d.x() + d.y() * d.y() <= swatch.width() * swatch.width() / 4)
            return index;
    }
    return noSwatch;
}

QSize ColorPalettePopup::sizeHint() const {
    // An empty list still gets room for one swatch, a card of 50 by 50. Seven colours need 5
    // columns and 2 rows: 24 + 160 - 6 = 178 wide and 24 + 64 - 6 = 82 high, as the last swatch
    // has no spacing after it.
    const int count = qMax(1, int(m_colors.size()));
    const int columns = qMin(count, int(Style::perRow));
    const int rows = (count + Style::perRow - 1) / Style::perRow;
    const int pitch = Style::swatchSize + Style::spacing;
    return {2 * Style::padding + columns * pitch - Style::spacing,
            2 * Style::padding + rows * pitch - Style::spacing};
}

void ColorPalettePopup::paintEvent(QPaintEvent* event) {
    // The card goes first, since the swatches lie on top of it.
    PopupCard::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int index = 0; index < m_colors.size(); ++index)
        if (event->rect().intersects(swatchRect(index)))
            paintSwatch(painter, index);
}

void ColorPalettePopup::paintSwatch(QPainter& painter, int index) {
    const QRectF swatch = swatchRect(index);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(EditorColor::parse(m_colors[index])));
    painter.drawEllipse(swatch);
    // The hover shade comes before the ring and check mark, so it does not darken them.
    if (index == m_hovered) {
        painter.setBrush(Theme::withOpacity(Theme::palette().shadow, 0.12));
        painter.drawEllipse(swatch);
    }
    if (!isMarked(index))
        return;
    // A pen is centred on its path, so half its width inwards keeps the ring within the swatch and
    // within the area that setHovered() repaints.
    const qreal inset = Style::ringWidth / 2.0;
    painter.setPen(QPen(QColor::fromRgba(Theme::palette().textPrimary), Style::ringWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(swatch.adjusted(inset, inset, -inset, -inset));
    QRectF check(0, 0, Style::checkSize, Style::checkSize);
    check.moveCenter(swatch.center());
    ChooserIcons::paintCheck(painter, check, QColor::fromRgba(Theme::palette().onMark), 2.2);
}

void ColorPalettePopup::mouseMoveEvent(QMouseEvent* event) {
    setHovered(swatchAt(event->position().toPoint()));
}

void ColorPalettePopup::leaveEvent(QEvent*) {
    setHovered(noSwatch);
}

void ColorPalettePopup::mouseReleaseEvent(QMouseEvent* event) {
    const int index = swatchAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index != noSwatch)
        emit chosen(m_colors[index]);
}

void ColorPalettePopup::setHovered(int index) {
    if (m_hovered == index)
        return;
    // Only the old and new swatch are repainted. noSwatch must be left out, because swatchRect(-1)
    // would give a rectangle partly off the card.
    if (m_hovered != noSwatch)
        update(swatchRect(m_hovered));
    if (index != noSwatch)
        update(swatchRect(index));
    m_hovered = index;
    setCursor(index == noSwatch ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // Comes after m_hovered is set, because ColorPaletteAccessible::focusedItem() reads the focus
    // from it.
    PaintedItemsAccessible::announceFocus(this, index);
}

void ColorPalettePopup::keyPressEvent(QKeyEvent* event) {
    // The arrows move the hover mark from the chosen swatch, Enter or Space takes it.
    const int count = int(m_colors.size());
    // Becomes -1 when nothing is hovered and the selected colour is not in the list; the first
    // arrow then goes to swatch 0.
    const int from = m_hovered != noSwatch ? m_hovered : int(m_colors.indexOf(m_selectedColor));
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -Style::perRow;
        break;
    case Qt::Key_Down:
        step = Style::perRow;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Without a hover mark the key does nothing, even if a swatch is checked.
        if (m_hovered != noSwatch)
            emit chosen(m_colors[m_hovered]);
        return;
    case Qt::Key_Escape:
        emit dismissed();
        return;
    default:
        return; // keys the palette does not use do not act on the dialog below
    }
    // Steps stop at the ends instead of wrapping: with seven colours, down from 4 gives 9 and
    // lands on 6, and up from 3 gives -2 and lands on 0. An empty palette has nothing to move to.
    if (count > 0)
        setHovered(from < 0 ? 0 : qBound(0, from + step, count - 1));
}
