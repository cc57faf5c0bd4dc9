/*
 * Turns a width and a list of sections into cell positions, and points or bands of heights back
 * into items. A change of either recomputes the column count, the left margin and the section
 * tops; the queries derive their results from these. Coordinates are those of the whole content,
 * without scrolling.
 */
#include "emoji_grid_layout.h"

#include <algorithm>

EmojiGridLayout::EmojiGridLayout(int cellSize)
    : m_cell(cellSize) {
    relayout();
}

void EmojiGridLayout::setSections(QList<Section> sections) {
    m_sections = std::move(sections);
    relayout();
}

void EmojiGridLayout::setWidth(int width) {
    if (width == m_width)
        return;
    m_width = width;
    relayout();
}

int EmojiGridLayout::height() const {
    // The constructor's relayout() leaves at least the total in m_tops, so there is a last element
    // even without sections.
    return m_tops.last();
}

int EmojiGridLayout::sectionTop(int section) const {
    return m_tops.value(section, height());
}

int EmojiGridLayout::sectionAt(int y) const {
    if (m_sections.isEmpty())
        return -1;
    // The search leaves out the final total, so heights past the end give the last section. With
    // tops {0, 68} and total 136, both 70 and 500 give section 1; a negative height is clamped to
    // 0.
    const auto next = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
    return std::max(0, int(next - m_tops.begin()) - 1);
}

QRect EmojiGridLayout::titleRect(int section) const {
    return QRect(m_left, sectionTop(section), m_columns * m_cell, titleHeight);
}

QRect EmojiGridLayout::bodyRect(int section) const {
    return QRect(m_left, sectionTop(section) + titleHeight, m_columns * m_cell,
                 std::max(1, rowsOf(section)) * m_cell);
}

QRect EmojiGridLayout::cellRect(Item item) const {
    const int row = item.index / m_columns;
    const int column = item.index % m_columns;
    const QPoint origin = bodyRect(item.section).topLeft();
    return QRect(origin.x() + column * m_cell, origin.y() + row * m_cell, m_cell, m_cell);
}

EmojiGridLayout::Item EmojiGridLayout::itemAt(QPoint point) const {
    const int section = sectionAt(point.y());
    if (section < 0 || point.y() < 0)
        return {};
    const QRect body = bodyRect(section);
    if (!body.contains(point))
        return {};
    const int row = (point.y() - body.top()) / m_cell;
    const int column = (point.x() - body.left()) / m_cell;
    const int index = row * m_columns + column;
    // The last row may be partly filled, and its blank cells hold no item.
    if (index >= m_sections[section].items.size())
        return {};
    return {section, index};
}

int EmojiGridLayout::emojiAt(Item item) const {
    if (!item.isValid() || item.section >= m_sections.size())
        return -1;
    return m_sections[item.section].items.value(item.index, -1);
}

QList<EmojiGridLayout::Item> EmojiGridLayout::itemsIn(int top, int bottom) const {
    QList<Item> items;
    if (m_sections.isEmpty() || bottom <= top)
        return items;
    for (int s = sectionAt(top); s < m_sections.size() && sectionTop(s) < bottom; ++s) {
        const QRect body = bodyRect(s);
        const int firstRow = std::max(0, (top - body.top()) / m_cell);
        // Rounds up to take in a row cut by the band: a bottom 40 pixels into the body with cells
        // of 36 gives (40 + 35) / 36 = 2 rows.
        const int endRow = std::min(rowsOf(s), (bottom - body.top() + m_cell - 1) / m_cell);
        const auto count = int(m_sections[s].items.size());
        for (int i = firstRow * m_columns; i < std::min(count, endRow * m_columns); ++i)
            items.append({s, i});
    }
    return items;
}

int EmojiGridLayout::rowsOf(int section) const {
    const auto count = int(m_sections[section].items.size());
    return (count + m_columns - 1) / m_columns;
}

// For width 340 and cells of 36, (340 - 8) / 36 gives 9 columns and a left margin of (340 - 324) /
// 2 = 8. A width too small for one cell still gets one column, which keeps the divisions by
// m_columns valid. The columns must be set before the loop, since rowsOf() uses them.
void EmojiGridLayout::relayout() {
    m_columns = std::max(1, (m_width - 2 * minSideMargin) / m_cell);
    m_left = std::max(0, (m_width - m_columns * m_cell) / 2);
    m_tops.clear();
    int y = 0;
    for (int s = 0; s < m_sections.size(); ++s) {
        m_tops.append(y);
        y += titleHeight + std::max(1, rowsOf(s)) * m_cell + sectionSpacing;
    }
    m_tops.append(y);
}
