/*
 * Presents the choosers of the event editor to assistive tools through Qt's accessibility
 * interfaces. The button interface finds out by cast which chooser it stands for and reads its
 * text and open state at each query, keeping no copy. The two popup interfaces map an item index
 * to a calendar or colour held by the popup and take the popup's hovered item as the focused one.
 * Actions emit the widgets' own signals, so a choice made here runs through the same slots as one
 * made by mouse or keyboard. The interfaces are put to use by install().
 */
#include "chooser_accessible.h"

#include <app/event_editor/calendar_button.h>
#include <app/event_editor/calendar_menu.h>
#include <app/event_editor/color_button.h>
#include <app/event_editor/color_palette_popup.h>
#include <app/event_editor/compact_date_range_picker.h>
#include <app/ui/accessible_factory.h>
#include <app/utils/color_mapper.h>
#include <app/utils/date_format.h>

// Chooser buttons --------------------------------------------------------------------------

ChooserButtonAccessible::ChooserButtonAccessible(ChooserButton* button)
    : QAccessibleWidget(button, QAccessible::Button) {}

QString ChooserButtonAccessible::text(QAccessible::Text t) const {
    // Only the name is composed here, and a name set explicitly on the widget wins over it; every
    // other kind of text is left to Qt.
    if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
        return QAccessibleWidget::text(t);
    if (auto* calendar = qobject_cast<CalendarButton*>(widget())) {
        const auto shown = calendar->selectedCalendar();
        // Without a selected calendar the name is just "Calendar". The two-argument arg() fills
        // both markers in one pass, so a "%1" or "%2" inside a calendar's own name stays as it is.
        return shown ? QStringLiteral("Calendar: %1 %2").arg(shown->emoji, shown->name)
                     : QStringLiteral("Calendar");
    }
    if (auto* color = qobject_cast<ColorButton*>(widget()))
        return QStringLiteral("Color: %1").arg(ColorMapper::nameOf(color->selectedColor()));
    if (auto* dates = qobject_cast<CompactDateRangePicker*>(widget())) {
        const QString pattern = QStringLiteral("EEEE, d MMMM yyyy");
        const QString first = formatDate(dates->startDate(), pattern);
        // One day is read once, a longer range with both ends: 15 to 17 December 2026 gives
        // "Dates: Tuesday, 15 December 2026 to Thursday, 17 December 2026".
        if (dates->startDate() == dates->endDate())
            return QStringLiteral("Date: %1").arg(first);
        return QStringLiteral("Dates: %1 to %2").arg(first, formatDate(dates->endDate(), pattern));
    }
    // A chooser of another kind gets the name Qt would give it, so a new subclass needs its own
    // branch above to say what it shows.
    return QAccessibleWidget::text(t);
}

QAccessible::State ChooserButtonAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.hasPopup = true;
    // Each chooser knows differently that it is open: the calendar button by having a menu, the
    // other two through their overlay route. Another kind of chooser keeps the value that Qt's
    // state brought.
    if (auto* calendar = qobject_cast<CalendarButton*>(widget()))
        state.expanded = calendar->menu() != nullptr;
    else if (auto* color = qobject_cast<ColorButton*>(widget()))
        state.expanded = color->isPickerOpen();
    else if (auto* dates = qobject_cast<CompactDateRangePicker*>(widget()))
        state.expanded = dates->isPickerOpen();
    // Set after the branches above, so that exactly one of expanded and collapsed is true.
    state.collapsed = !state.expanded;
    return state;
}

QStringList ChooserButtonAccessible::actionNames() const {
    // After Qt's own (moving the focus here), which assistive tools rely on.
    return QAccessibleWidget::actionNames() << pressAction() << showMenuAction();
}

// Both actions emit clicked(), which the colour and date choosers connect to togglePicker(), so
// either action also closes an open popup. The cast holds because the constructor accepts only a
// ChooserButton.
void ChooserButtonAccessible::doAction(const QString& actionName) {
    if (actionName == pressAction() || actionName == showMenuAction())
        emit static_cast<ChooserButton*>(widget())->clicked();
    else
        QAccessibleWidget::doAction(actionName);
}

// Calendar menu ------------------------------------------------------------------------------

CalendarMenuAccessible::CalendarMenuAccessible(CalendarMenu* menu)
    : PaintedItemsAccessible(menu, QAccessible::PopupMenu, QStringLiteral("Calendars")) {}

CalendarMenu* CalendarMenuAccessible::menu() const {
    return static_cast<CalendarMenu*>(widget());
}

// Valid items run from 0 to this count less one; itemText(), addItemState() and doItemAction()
// rely on that, as at() requires an index in range.
int CalendarMenuAccessible::itemCount() const {
    return int(menu()->calendars().size());
}

QString CalendarMenuAccessible::itemText(int item, QAccessible::Text text) const {
    if (text != QAccessible::Name)
        return {};
    const CalendarModel& calendar = menu()->calendars().at(item);
    return calendar.emoji + QLatin1Char(' ') + calendar.name;
}

QRect CalendarMenuAccessible::itemRect(int item) const {
    return menu()->rowRect(item);
}

void CalendarMenuAccessible::addItemState(int item, QAccessible::State& state) const {
    state.checkable = true;
    state.checked = menu()->isChecked(item);
}

int CalendarMenuAccessible::focusedItem() const {
    return menu()->hoveredRow();
}

// The action's name is ignored, so whichever action arrives chooses the calendar. The signal
// carries the calendar's id, not its row.
void CalendarMenuAccessible::doItemAction(int item, const QString&) {
    emit menu()->chosen(menu()->calendars().at(item).id);
}

// Colour palette -----------------------------------------------------------------------------

ColorPaletteAccessible::ColorPaletteAccessible(ColorPalettePopup* palette)
    : PaintedItemsAccessible(palette, QAccessible::List, QStringLiteral("Colors")) {}

ColorPalettePopup* ColorPaletteAccessible::palette() const {
    return static_cast<ColorPalettePopup*>(widget());
}

int ColorPaletteAccessible::itemCount() const {
    return int(palette()->colors().size());
}

QString ColorPaletteAccessible::itemText(int item, QAccessible::Text text) const {
    return text == QAccessible::Name ? ColorMapper::nameOf(palette()->colors().at(item))
                                     : QString();
}

// Static geometry that does not check the index: an item past the last colour would still get a
// rectangle, so itemCount() sets the limit.
QRect ColorPaletteAccessible::itemRect(int item) const {
    return ColorPalettePopup::swatchRect(item);
}

// The mark compares colour texts, so a colour listed twice is reported as checked at both places.
void ColorPaletteAccessible::addItemState(int item, QAccessible::State& state) const {
    state.checkable = true;
    state.checked = palette()->isMarked(item);
}

// Gives -1 (noSwatch) while no swatch is hovered. setHovered() in the palette stores this index
// before it announces the focus, so both agree.
int ColorPaletteAccessible::focusedItem() const {
    return palette()->hoveredSwatch();
}

// The same signal as a click on the swatch, so ColorButton closes the popup and reports the colour
// as usual.
void ColorPaletteAccessible::doItemAction(int item, const QString&) {
    emit palette()->chosen(palette()->colors().at(item));
}

// Registration -------------------------------------------------------------------------------

void EventEditorAccessibility::install() {
    // The buttons are registered by their base class alone; ChooserButtonAccessible tells the
    // concrete choosers apart itself.
    installAccessibleFactory<ChooserButton, ChooserButtonAccessible>();
    installAccessibleFactory<CalendarMenu, CalendarMenuAccessible>();
    installAccessibleFactory<ColorPalettePopup, ColorPaletteAccessible>();
}
