#pragma once

#include <QList>
#include <QRect>
#include <QString>

// The geometry of the emoji grid: sections (a title over rows of square cells) stacked
// top to bottom, with the cells centred across the width. Pure arithmetic, no widget.
class EmojiGridLayout {
public:
    struct Section {
        QString title;
        QList<int> items; // emoji indices
    };
    struct Item {
        int section = -1;
        int index = -1; // within the section
        bool isValid() const { return section >= 0; }
        bool operator==(const Item&) const = default;
    };

    static constexpr int titleHeight = 28;
    static constexpr int sectionSpacing = 4;
    static constexpr int minSideMargin = 4;

    explicit EmojiGridLayout(int cellSize = 36);

    void setSections(QList<Section> sections);
    void setWidth(int width);

    const QList<Section>& sections() const { return m_sections; }
    int cellSize() const { return m_cell; }
    int columns() const { return m_columns; }
    int height() const;

    int sectionTop(int section) const;
    int sectionAt(int y) const; // the section that covers height y (the last one below)
    QRect titleRect(int section) const;
    // The area of a section's cells; an empty section keeps one row for a message.
    QRect bodyRect(int section) const;
    QRect cellRect(Item item) const;
    Item itemAt(QPoint point) const;
    int emojiAt(Item item) const;
    // The items whose cells meet the band of heights [top, bottom), top to bottom.
    QList<Item> itemsIn(int top, int bottom) const;

private:
    int rowsOf(int section) const;
    void relayout();

    int m_cell;
    int m_width = 0;
    int m_columns = 1;
    int m_left = 0;
    QList<Section> m_sections;
    QList<int> m_tops; // one per section, plus the total height
};
