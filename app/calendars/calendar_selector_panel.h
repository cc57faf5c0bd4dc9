#pragma once

#include <app/ui/style/type_scale.h>

#include <app/calendars/hoverable_calendar_item.h>
#include <app/models/calendar_model.h>
#include <app/utils/coalesced_refresh.h>

#include <QList>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class IconButton;
class QVBoxLayout;
class StoreScope;

// The left column of the calendar screen: the user header with its menu, the calendars with
// a tick box each that shows or hides their events, "Show All" once there are more than
// three, and the add button. It keeps no data: it reads the calendars, events and auth
// stores and follows their notifications. On a fresh sign-in it shows every calendar.
class CalendarSelectorPanel : public QWidget {
    Q_OBJECT
public:
    struct Style {
        static constexpr int width = 220;
        static constexpr int titleSize = TypeScale::bodyLarge;
        static constexpr int addSize = 28;
        static constexpr int addIconSize = 18;
        static constexpr int listPadding = 8;
        static constexpr int rowSpacing = 4;
    };
    static inline const QString title = QStringLiteral("Calendars");
    static inline const QString showAllName = QStringLiteral("Show All");
    static inline const QString showAllEmoji = QStringLiteral("📋");
    static inline const QString primaryName = QStringLiteral("Primary");
    // More calendars than this add the "Show All" row.
    static constexpr int showAllAbove = 3;
    // Digit keys: "1" is Show All, "2" to "9" the first eight calendars.
    static constexpr int firstCalendarKey = 2;
    static constexpr int calendarKeys = 8;

    // `userHeader` (the signed-in user and the user menu) goes on top; the panel owns it.
    CalendarSelectorPanel(StoreScope& stores, QWidget* userHeader, QWidget* parent = nullptr);

    // The row of the calendar at `index` of the list, given the current selection.
    HoverableCalendarItem::Inputs buildCalendarItem(int index, const CalendarModel& calendar,
                                                    const QStringList& selection);
    // Opens the calendar dialog: a new calendar when none is given. Completes when it closes.
    QCoro::Task<> showCalendarForm(std::optional<CalendarModel> calendar);
    // Shows every calendar, or none when all are shown.
    void toggleShowAll();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeaderRow();
    QWidget* buildShowAll();
    QWidget* buildList();
    // Many notifications in one turn of the event loop give one rebuild.
    void scheduleRefresh();
    void refresh();
    void refreshRows(const QList<CalendarModel>& calendars, const QStringList& selection);

    StoreScope& m_stores;
    IconButton* m_add = nullptr;
    QWidget* m_showAllBox = nullptr;
    HoverableCalendarItem* m_showAll = nullptr;
    QVBoxLayout* m_rowLayout = nullptr;
    QList<HoverableCalendarItem*> m_rows;
    CoalescedRefresh m_refresh{this, [this] { refresh(); }};
};
