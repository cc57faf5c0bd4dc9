#pragma once

#include <app/ui/painted_items_accessible.h>

class TimelineCardList;

// The Timeline's cards as assistive tools see them: a list named "Timeline" with an item per
// card ("🚀 Launch review, Today"), pressed to open the event; empty, it says so.
class TimelineCardsAccessible : public PaintedItemsAccessible {
public:
    explicit TimelineCardsAccessible(TimelineCardList* list);

    int itemCount() const override;
    QAccessible::Role itemRole(int item) const override;
    QString itemText(int item, QAccessible::Text text) const override;
    QRect itemRect(int item) const override;
    int focusedItem() const override;
    void doItemAction(int item, const QString& action) override;

private:
    TimelineCardList* list() const;
};

namespace TimelineAccessibility {
void install();
} // namespace TimelineAccessibility
