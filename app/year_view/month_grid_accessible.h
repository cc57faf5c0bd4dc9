#pragma once

#include <app/ui/painted_items_accessible.h>
#include <app/year_view/events_by_date.h>

#include <QAccessibleTableInterface>
#include <QDate>
#include <QSet>
#include <optional>

class DesktopMonthGrid;
class DesktopYearCalendar;
struct DesktopDayCell;

// A month grid as assistive tools see it: a table named after the month, with a cell per day
// ("Tuesday, 15 December 2026, today, 2 events: Team offsite, Conference"), then the event
// labels as buttons that open their event, then the bands of multi-day events as named
// items. Days are selectable and focusable like the painted ones.
class MonthGridAccessible : public PaintedItemsAccessible, public QAccessibleTableInterface {
public:
    explicit MonthGridAccessible(DesktopMonthGrid* grid);

    // What a day's cell says: its full date, its week while week numbers show, "today", and
    // how many events it has and which.
    static QString dayName(const DesktopDayCell& cell, std::optional<int> week = std::nullopt);

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    int itemCount() const override;
    QAccessible::Role itemRole(int item) const override;
    QString itemText(int item, QAccessible::Text text) const override;
    QRect itemRect(int item) const override;
    void addItemState(int item, QAccessible::State& state) const override;
    int focusedItem() const override;
    std::optional<std::pair<int, int>> itemCell(int item) const override;
    void doItemAction(int item, const QString& action) override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int columnCount() const override;
    int rowCount() const override;
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    // The band of one multi-day event across this month's cells.
    struct Band {
        const ShownEvent* event = nullptr;
        QRectF rect;
    };
    DesktopMonthGrid* grid() const;
    // The day's week number while the grid shows them.
    std::optional<int> weekOf(int day) const;
    DesktopYearCalendar* yearView() const;
    QList<Band> bands() const;
    int labelCount() const;
};

// The year view as a whole: it hands the keyboard-focused day to assistive tools as its
// focused child and tells them when that day or the selected days change.
class YearCalendarAccessible : public QAccessibleWidget {
public:
    explicit YearCalendarAccessible(DesktopYearCalendar* view);

    QAccessibleInterface* focusChild() const override;
    // Announces what moved since the last call: the focused day, days (de)selected.
    void announceChanges();
    // Gives the focus to the focused day again, as the view takes the keyboard: the view's
    // own focus would be read as a bare panel.
    void announceFocusedDay();

private:
    DesktopYearCalendar* view() const;

    QDate m_announcedFocus;
    QSet<QDate> m_announcedSelection;
};

namespace YearViewAccessibility {
// Lets Qt's accessibility find the interfaces above.
void install();
// The year view's focused day or selection may have moved: tell assistive tools.
void announceChanges(DesktopYearCalendar& view);
void announceFocusedDay(DesktopYearCalendar& view);
} // namespace YearViewAccessibility
