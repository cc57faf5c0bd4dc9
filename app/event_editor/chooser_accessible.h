#pragma once

#include <app/ui/painted_items_accessible.h>

class CalendarMenu;
class ChooserButton;
class ColorPalettePopup;

// The event editor's choosers as assistive tools see them. A chooser is a button that says
// what it chooses and what it shows ("Calendar: 🏠 Primary", "Color: #6f97b8",
// "Date: Tuesday, 15 December 2026") and whether
// its popup is open; pressing it opens or closes the popup.
class ChooserButtonAccessible : public QAccessibleWidget {
public:
    explicit ChooserButtonAccessible(ChooserButton* button);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
};

// The calendar menu: a popup menu with a checkable item per calendar; the row the arrow
// keys reach has the focus.
class CalendarMenuAccessible : public PaintedItemsAccessible {
public:
    explicit CalendarMenuAccessible(CalendarMenu* menu);

    int itemCount() const override;
    QAccessible::Role itemRole(int) const override { return QAccessible::MenuItem; }
    QString itemText(int item, QAccessible::Text text) const override;
    QRect itemRect(int item) const override;
    void addItemState(int item, QAccessible::State& state) const override;
    int focusedItem() const override;
    void doItemAction(int item, const QString& action) override;

private:
    CalendarMenu* menu() const;
};

// The colour palette: a list of swatches named by their colour text, the chosen one checked.
class ColorPaletteAccessible : public PaintedItemsAccessible {
public:
    explicit ColorPaletteAccessible(ColorPalettePopup* palette);

    int itemCount() const override;
    QAccessible::Role itemRole(int) const override { return QAccessible::RadioButton; }
    QString itemText(int item, QAccessible::Text text) const override;
    QRect itemRect(int item) const override;
    void addItemState(int item, QAccessible::State& state) const override;
    int focusedItem() const override;
    void doItemAction(int item, const QString& action) override;

private:
    ColorPalettePopup* palette() const;
};

namespace EventEditorAccessibility {
void install();
} // namespace EventEditorAccessibility
