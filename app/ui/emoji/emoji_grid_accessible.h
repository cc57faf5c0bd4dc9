#pragma once

#include <app/ui/emoji/emoji_grid_layout.h>
#include <app/ui/painted_items_accessible.h>

class EmojiGridView;

// The emoji grid as assistive tools see it: a list named "Emoji" with an item per emoji of
// every section, named by its Unicode name and pressed to pick it; those scrolled out of
// view are listed as not showing.
class EmojiGridAccessible : public PaintedItemsAccessible {
public:
    explicit EmojiGridAccessible(EmojiGridView* grid);

    int itemCount() const override;
    QAccessible::Role itemRole(int) const override { return QAccessible::ListItem; }
    QString itemText(int item, QAccessible::Text text) const override;
    QRect itemRect(int item) const override;
    void doItemAction(int item, const QString& action) override;

private:
    EmojiGridView* grid() const;
    // The section and place of the item-th emoji, counting through the sections in order.
    EmojiGridLayout::Item layoutItem(int item) const;
};

namespace EmojiAccessibility {
void install();
} // namespace EmojiAccessibility
