/*
 * Presents the painted cells as one flat, numbered list. Nothing is stored here: a query turns the
 * flat number into a section and a place through the view's current layout, so answers follow a
 * change of sections.
 */
#include "emoji_grid_accessible.h"

#include <app/ui/accessible_factory.h>
#include <app/ui/emoji/emoji_catalog.h>
#include <app/ui/emoji/emoji_grid_view.h>

EmojiGridAccessible::EmojiGridAccessible(EmojiGridView* grid)
    : PaintedItemsAccessible(grid, QAccessible::List, QStringLiteral("Emoji")) {}

EmojiGridView* EmojiGridAccessible::grid() const {
    return static_cast<EmojiGridView*>(widget());
}

int EmojiGridAccessible::itemCount() const {
    int count = 0;
    for (const auto& section : grid()->gridLayout().sections())
        count += int(section.items.size());
    return count;
}

// With sections of 3 and 5 emoji, item 4 skips the first (4 - 3 = 1) and gives {1, 1}. A number
// past the end gives an invalid item, for which emojiAt() returns -1.
EmojiGridLayout::Item EmojiGridAccessible::layoutItem(int item) const {
    const auto& sections = grid()->gridLayout().sections();
    for (int section = 0; section < sections.size(); ++section) {
        const int size = int(sections.at(section).items.size());
        if (item < size)
            return {section, item};
        item -= size;
    }
    return {};
}

QString EmojiGridAccessible::itemText(int item, QAccessible::Text text) const {
    const int emoji = grid()->gridLayout().emojiAt(layoutItem(item));
    if (text == QAccessible::Name)
        return EmojiCatalog::name(emoji);
    return text == QAccessible::Value ? EmojiCatalog::text(emoji) : QString();
}

QRect EmojiGridAccessible::itemRect(int item) const {
    // visualRect() is relative to the viewport; adding the viewport's position makes it relative
    // to the grid widget.
    return grid()->visualRect(layoutItem(item)).translated(grid()->viewport()->pos());
}

// Emits the view's own signal, so listeners handle this like a click. The action's name makes no
// difference.
void EmojiGridAccessible::doItemAction(int item, const QString&) {
    emit grid()->emojiClicked(grid()->gridLayout().emojiAt(layoutItem(item)));
}

void EmojiAccessibility::install() {
    installAccessibleFactory<EmojiGridView, EmojiGridAccessible>();
}
