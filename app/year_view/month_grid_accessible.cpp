/*
 * Presents the painted calendar to Qt's accessibility, where days, labels and bands have no
 * widgets of their own. A month's items share one flat index, days first, then labels, then bands;
 * the item methods split an index by the same bounds, so a change to that order must reach each of
 * them. Answers come from the grid and its layout at the time of the call. The year view's
 * interface does keep state, the focus and selection it last announced, and reports differences
 * from it. The factories must be installed before the announcing functions can find that
 * interface.
 */
#include "month_grid_accessible.h"

#include <app/ui/accessible_factory.h>
#include <app/utils/date_format.h>
#include <app/year_view/day_cell.h>
#include <app/year_view/event_label_overlay.h>
#include <app/year_view/month_grid.h>
#include <app/year_view/year_calendar.h>

namespace {

// The search starts at the parent, so `widget` itself is not a match. A null `widget`, or a chain
// of parents without a T, gives nullptr.
template <class T> T* ancestorOf(QWidget* widget) {
    for (QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto* found = qobject_cast<T*>(up))
            return found;
    return nullptr;
}

QString fullDate(const QDate& date) {
    return formatDate(date, QStringLiteral("EEEE, d MMMM yyyy"));
}

} // namespace

// Month grid -------------------------------------------------------------------------------

MonthGridAccessible::MonthGridAccessible(DesktopMonthGrid* grid)
    : PaintedItemsAccessible(grid, QAccessible::Table) {}

// The cast is unchecked; it holds because the constructor takes no other widget type.
DesktopMonthGrid* MonthGridAccessible::grid() const {
    return static_cast<DesktopMonthGrid*>(widget());
}

// Null when the grid does not sit inside a year view, so callers test the result before using it.
DesktopYearCalendar* MonthGridAccessible::yearView() const {
    return ancestorOf<DesktopYearCalendar>(widget());
}

// Parts are joined in a fixed order: 15 December 2026 in week 51 with no events reads "Tuesday, 15
// December 2026, week 51". The count is filled in before the titles are appended, so a "%1" inside
// a title stays as typed.
QString MonthGridAccessible::dayName(const DesktopDayCell& cell, std::optional<int> week) {
    QString name = fullDate(cell.date);
    if (week)
        name += QStringLiteral(", week %1").arg(*week);
    if (cell.isToday)
        name += QStringLiteral(", today");
    const auto count = qsizetype(cell.events.size());
    if (count == 0)
        return name;
    QStringList titles;
    for (const ShownEvent* event : cell.events)
        titles += event->model->title;
    name += count == 1 ? QStringLiteral(", 1 event: ") : QStringLiteral(", %1 events: ").arg(count);
    return name + titles.join(QStringLiteral(", "));
}

// The number belongs to the row, not the date: when weeks start on Sunday, a Sunday is read with
// the ISO week of the Monday after it.
std::optional<int> MonthGridAccessible::weekOf(int day) const {
    const MonthGridLayout& layout = grid()->gridLayout();
    if (!layout.showsWeekNumbers())
        return std::nullopt;
    return layout.weekNumber(layout.row(day));
}

QString MonthGridAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Name)
        return PaintedItemsAccessible::text(t);
    const MonthData month = grid()->month();
    return formatDate(month.firstDay(), QStringLiteral("MMMM yyyy"));
}

// The table interface is a second base class, so its address differs from that of the object.
// Going through static_cast hands Qt the right subobject in the void pointer.
void* MonthGridAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return PaintedItemsAccessible::interface_cast(type);
}

int MonthGridAccessible::labelCount() const {
    return int(grid()->labels().size());
}

// Walks the days in order and grows one rectangle per event, matched by its pointer, so bands are
// listed by the first day they show on. An event that wraps to the next row gets the box around
// both parts: cells in columns 5 and 6, then 0 and 1 below, give a box from column 0 to 6 over two
// rows. The list is built anew at each call, so a band's index holds only while the grid's events
// stay the same.
QList<MonthGridAccessible::Band> MonthGridAccessible::bands() const {
    QList<Band> bands;
    const MonthGridLayout& layout = grid()->gridLayout();
    for (int day = 1; day <= layout.daysInMonth(); ++day) {
        const auto band = grid()->dayCell(day).band();
        if (!band)
            continue;
        const QRectF cell = layout.cellRect(day);
        auto same = std::find_if(bands.begin(), bands.end(),
                                 [&](const Band& known) { return known.event == band->event; });
        if (same == bands.end())
            bands.append({band->event, cell});
        else
            same->rect = same->rect.united(cell);
    }
    return bands;
}

// With 31 days, 4 labels and 2 bands there are 37 items: 0 to 30 are days, 31 to 34 labels, 35 and
// 36 bands.
int MonthGridAccessible::itemCount() const {
    return grid()->gridLayout().daysInMonth() + labelCount() + int(bands().size());
}

QAccessible::Role MonthGridAccessible::itemRole(int item) const {
    const int days = grid()->gridLayout().daysInMonth();
    if (item < days)
        return QAccessible::Cell;
    return item < days + labelCount() ? QAccessible::Button : QAccessible::StaticText;
}

// Items count from 0 and days from 1, hence `item + 1` for a day. Labels also have a description,
// the text of their tooltip; days and bands have just a name.
QString MonthGridAccessible::itemText(int item, QAccessible::Text text) const {
    const int days = grid()->gridLayout().daysInMonth();
    if (item < days)
        return text == QAccessible::Name ? dayName(grid()->dayCell(item + 1), weekOf(item + 1))
                                         : QString();
    if (item < days + labelCount()) {
        const auto& label = grid()->labels().at(item - days);
        if (text == QAccessible::Name)
            return EventLabelOverlay::labelText(*label.event->model);
        return text == QAccessible::Description ? EventLabelOverlay::tooltipText(*label.event)
                                                : QString();
    }
    if (text != QAccessible::Name)
        return {};
    // The reference is to the event the band points at, not to the temporary list, so it outlives
    // this statement.
    const ShownEvent& event = *bands().at(item - days - labelCount()).event;
    // One arg() call fills all three places in a single pass; chained calls would replace a "%2"
    // that came in with the title.
    return QStringLiteral("%1, %2 to %3")
        .arg(event.model->title, fullDate(event.first), fullDate(event.last));
}

// Rectangles are in grid coordinates and rounded outwards to whole pixels, so no painted edge is
// cut off.
QRect MonthGridAccessible::itemRect(int item) const {
    const int days = grid()->gridLayout().daysInMonth();
    if (item < days)
        return grid()->gridLayout().cellRect(item + 1).toAlignedRect();
    if (item < days + labelCount())
        return grid()->labels().at(item - days).rect.toAlignedRect();
    return bands().at(item - days - labelCount()).rect.toAlignedRect();
}

// Labels and bands leave early, marked as not focusable, because the keyboard moves between days.
// The rest of the method may then treat `item + 1` as a day.
void MonthGridAccessible::addItemState(int item, QAccessible::State& state) const {
    if (item >= grid()->gridLayout().daysInMonth()) {
        state.focusable = false;
        return;
    }
    const DesktopDayCell cell = grid()->dayCell(item + 1);
    state.selectable = true;
    state.selected = cell.isSelected;
    state.pressed = cell.isPressed;
    state.hotTracked = cell.isHovered;
    // The year view holds the keyboard; its focused day stands for it.
    DesktopYearCalendar* view = yearView();
    state.focusable = view != nullptr;
    state.focused = view && view->hasFocus() && view->focusedDate() == cell.date;
}

// dayOf() gives 0 for a date in another month, and a missing year view counts as 0 too, so both
// end as -1, no item.
int MonthGridAccessible::focusedItem() const {
    DesktopYearCalendar* view = yearView();
    const int day = view ? grid()->gridLayout().dayOf(view->focusedDate()) : 0;
    return day - 1;
}

// Rows and columns count from 0. Labels and bands lie outside the table and have no cell.
std::optional<std::pair<int, int>> MonthGridAccessible::itemCell(int item) const {
    const MonthGridLayout& layout = grid()->gridLayout();
    if (item >= layout.daysInMonth())
        return std::nullopt;
    return std::pair(layout.row(item + 1), layout.column(item + 1));
}

// The action's name is not looked at. A band matches neither branch, so nothing is emitted for it.
void MonthGridAccessible::doItemAction(int item, const QString&) {
    // The same as a click on the day or the label.
    const int days = grid()->gridLayout().daysInMonth();
    if (item < days)
        emit grid()->dayTapped(grid()->gridLayout().date(item + 1));
    else if (item < days + labelCount())
        emit grid()->eventTapped(*grid()->labels().at(item - days).event->model);
}

// Steps from the 1st to a date in the wanted column, which may fall in the previous month.
// December 2026 begins on a Tuesday, column 1 when weeks start on Monday, so column 0 is one day
// back, 30 November, a Monday.
QString MonthGridAccessible::columnDescription(int column) const {
    const MonthGridLayout& layout = grid()->gridLayout();
    const QDate inColumn = layout.date(1).addDays(column - layout.column(1));
    return formatDate(inColumn, QStringLiteral("EEEE"));
}

int MonthGridAccessible::columnCount() const {
    return MonthGridLayout::columns;
}

int MonthGridAccessible::rowCount() const {
    return grid()->gridLayout().rowCount();
}

// The inverse of the layout's row() and column(): with one leading blank, row 2, column 1 is 14 +
// 1 - 1 + 1 = 15. The column needs its own test, since column 7 of one row would otherwise pass as
// column 0 of the next. Blank cells give nullptr.
QAccessibleInterface* MonthGridAccessible::cellAt(int row, int column) const {
    const MonthGridLayout& layout = grid()->gridLayout();
    const int day = row * MonthGridLayout::columns + column - layout.leading() + 1;
    if (column < 0 || column >= MonthGridLayout::columns || day < 1 || day > layout.daysInMonth())
        return nullptr;
    return item(day - 1);
}

int MonthGridAccessible::selectedCellCount() const {
    return int(selectedCells().size());
}

QList<QAccessibleInterface*> MonthGridAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    for (int day = 1; day <= grid()->gridLayout().daysInMonth(); ++day)
        if (grid()->dayCell(day).isSelected)
            cells += item(day - 1);
    return cells;
}

// Year view ----------------------------------------------------------------------------------

YearCalendarAccessible::YearCalendarAccessible(DesktopYearCalendar* view)
    : QAccessibleWidget(view, QAccessible::Pane, QStringLiteral("Year calendar")) {}

DesktopYearCalendar* YearCalendarAccessible::view() const {
    return static_cast<DesktopYearCalendar*>(widget());
}

// Falls back to the plain widget's answer when the focused month has no grid or its interface is
// of another type.
QAccessibleInterface* YearCalendarAccessible::focusChild() const {
    const QDate day = view()->focusedDate();
    if (DesktopMonthGrid* grid = view()->gridFor(MonthData::of(day)))
        if (auto* items =
                dynamic_cast<PaintedItemsAccessible*>(QAccessible::queryAccessibleInterface(grid)))
            return items->item(day.day() - 1);
    return QAccessibleWidget::focusChild();
}

// Compares the selection with the one last announced: going from the 3rd and 4th to the 4th and
// 5th reports the 5th as selected and the 3rd as deselected, and says nothing of the 4th.
void YearCalendarAccessible::announceChanges() {
    const QSet<QDate> selection = view()->selection().shownDates();
    for (const QDate& day : selection)
        if (!m_announcedSelection.contains(day))
            PaintedItemsAccessible::announceSelection(view()->gridFor(MonthData::of(day)),
                                                      day.day() - 1, true);
    for (const QDate& day : std::as_const(m_announcedSelection))
        if (!selection.contains(day))
            PaintedItemsAccessible::announceSelection(view()->gridFor(MonthData::of(day)),
                                                      day.day() - 1, false);
    // Stored after both loops, as each compares against the old set.
    m_announcedSelection = selection;

    const QDate focused = view()->focusedDate();
    // Without the keyboard the new day is not remembered either, so it is still announced by the
    // first call after the view gains focus.
    if (focused == m_announcedFocus || !view()->hasFocus())
        return;
    m_announcedFocus = focused;
    PaintedItemsAccessible::announceFocus(view()->gridFor(MonthData::of(focused)),
                                          focused.day() - 1);
}

// Clearing the remembered day makes an unmoved focus count as a change. The view must already have
// the keyboard, or announceChanges() stops before the focus.
void YearCalendarAccessible::announceFocusedDay() {
    m_announcedFocus = {};
    announceChanges();
}

// Registration -------------------------------------------------------------------------------

void YearViewAccessibility::install() {
    installAccessibleFactory<DesktopMonthGrid, MonthGridAccessible>();
    installAccessibleFactory<DesktopYearCalendar, YearCalendarAccessible>();
}

void YearViewAccessibility::announceFocusedDay(DesktopYearCalendar& view) {
    if (!QAccessible::isActive())
        return;
    if (auto* accessible =
            dynamic_cast<YearCalendarAccessible*>(QAccessible::queryAccessibleInterface(&view)))
        accessible->announceFocusedDay();
}

// While accessibility is inactive the remembered state stands still, so the first active call
// reports all that differs since then.
void YearViewAccessibility::announceChanges(DesktopYearCalendar& view) {
    if (!QAccessible::isActive())
        return;
    if (auto* accessible =
            dynamic_cast<YearCalendarAccessible*>(QAccessible::queryAccessibleInterface(&view)))
        accessible->announceChanges();
}
