#pragma once

#include <app/models/event_model.h>
#include <app/utils/coalesced_refresh.h>
#include <app/year_view/day_selection.h>
#include <app/year_view/month_data.h>
#include <app/year_view/month_grid_inputs.h>

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class CalendarsProvider;
class DesktopMonthGrid;
class NoticeQueue;
class EventsProvider;
class GoToDateField;
class QPropertyAnimation;
class QScrollArea;
class SelectionHintBar;
class SettingsProvider;
class TodayButton;
class YearMonthsColumn;

// The central view of the calendar screen: an endlessly scrolling column of month grids,
// two or three side by side, grouped by year. It loads three more months near either end,
// starts at the current month and offers a "Today" button to come back. It owns the range
// selection and the keyboard-focused day, and asks the screen to open the event dialog
// through dateRangeSelected and eventTapped (always after its own handler has returned).
class DesktopYearCalendar : public QWidget {
    Q_OBJECT
public:
    // `year` heads the column only while the month list is empty.
    DesktopYearCalendar(EventsProvider& events, CalendarsProvider& calendars,
                        SettingsProvider& settings, int year, QWidget* parent = nullptr);
    ~DesktopYearCalendar() override;

    const QList<MonthData>& months() const { return m_months; }
    bool showTodayButton() const { return m_showTodayButton; }
    bool currentMonthBelow() const { return m_currentMonthBelow; }
    bool isJumpingToToday() const { return m_isJumpingToToday; }
    const DaySelection& selection() const { return m_selection; }
    QDate focusedDate();
    bool showFocus() const { return m_showFocus; }
    // The day-to-events index over the loaded months, and how many times it was built (a
    // hover must never build it).
    const EventsByDate& eventsByDate() const { return m_inputs.eventsByDate; }
    // How often the day index was built from all events (patches do not count).
    int indexBuildCount() const { return m_indexBuildCount; }
    // How often the view took in its stores' changes (notifications merge into one).
    int rebuildCount() const { return m_rebuildCount; }

    QScrollArea* scrollArea() const { return m_scrollArea; }
    DesktopMonthGrid* gridFor(MonthData month) const;
    // The year of the month at the top of the view.
    int yearInView() const;

    // The "Today" button and the T key: back to last year and this year, scrolled (animated)
    // to the current month.
    void scrollToCurrentMonth();
    void cancelSelection();
    // Ctrl+G's field chose `day`: the months around it, its row at the top, the focus on it.
    void goToDate(const QDate& day);
    GoToDateField* goToDateField() const { return m_goToDate; }
    void loadMoreMonths();
    void loadPreviousMonths();

signals:
    void dateRangeSelected(const QDate& first, const QDate& last);
    void eventTapped(const EventModel& event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initializeMonths();
    void onDayChanged();
    void scheduleRebuild();
    // Colours, week start or today changed: every grid lays out and repaints at the rebuild.
    void scheduleGridsRefresh();
    void rebuild();
    // Patches the day index with the store's changes, or builds it anew: gives the days whose
    // events changed, or nothing when every day may have.
    std::optional<QList<EventsByDate::Days>> updateIndex();
    // The index patched to the loaded days, the selection and the store's list; nothing
    // when it has to be built anew.
    std::optional<QList<EventsByDate::Days>> patchIndex(const QDate& first, const QDate& last);
    void relayoutKeepingTopMonth();
    // The month at the top of the viewport, how far into it the viewport starts, and the
    // scroll offset that showed it.
    struct TopMonth {
        MonthData month;
        qreal into = 0;
        int offset = 0;
    };
    std::optional<TopMonth> topMonthAt(int offset) const;
    // The first month whose grid reaches below the top of the viewport.
    const DesktopMonthGrid* topGrid() const;
    void refreshSelection();
    void placeOverlays();
    // The window's notice in this view's coordinates; empty while none shows.
    QRect noticeRect() const;
    int columns() const;

    void onScroll(int offset);
    // Loads the months of an end that the view has come within a screen of, on a turn of
    // its own: the scroll step that reaches that end finds them there.
    void prefetchMonths();
    bool nearEnd(int offset, int margin) const;
    bool nearStart(int offset, int margin) const;
    bool estimateCurrentMonthBelow(int offset) const;
    void scrollToCurrentMonthInitial();
    // Runs `step` after `frames` turns of the event loop, unless the view is gone by then.
    void afterFrames(int frames, std::function<void()> step);
    int currentMonthTop() const; // -1 when the current month has no grid
    // currentMonthTop(), after loading months below when the list ends too soon after it.
    int reachableCurrentMonthTop();

    void handleDayTap(const QDate& date);
    void handleDayHover(const QDate& date);
    void handleDayHoverExit();
    void handleEventTap(const EventModel& event);
    void completeSelection(const QDate& first, const QDate& last);
    void moveFocus(int days);
    void jumpFocusToToday();
    // Page Up and Down: the view and the focus `rows` rows of months up or down.
    void pageRows(int rows);
    // Scrolls at once so that `month`'s row is the first in view, loading the months below
    // that it needs to reach the top.
    void scrollToRowOf(MonthData month);
    int rowTopInView(MonthData month) const; // -1 when the month is not in the list
    void newOnFocused();
    void activateFocused();
    static QDate todayDate();
    // The screen's handlers may open dialogs or destroy views: call them afterwards.
    void callLater(std::function<void()> call);

    EventsProvider& m_events;
    CalendarsProvider& m_calendars;
    SettingsProvider& m_settings;
    int m_year;

    QScrollArea* m_scrollArea;
    YearMonthsColumn* m_column;
    SelectionHintBar* m_hintBar;
    TodayButton* m_todayButton;
    GoToDateField* m_goToDate;
    QPointer<QPropertyAnimation> m_scrollAnimation;
    QPointer<NoticeQueue> m_notices; // of the window, once shown

    QList<MonthData> m_months;
    bool m_isLoadingMonths = false;
    bool m_isJumpingToToday = false;
    bool m_isPlacing = false; // the first scroll to today is no step of the user's
    DaySelection m_selection;
    std::optional<QDate> m_focusedDate; // today at its first use
    bool m_showFocus = false;
    bool m_showTodayButton = false;
    std::optional<TopMonth> m_topMonth; // kept by the last relayout
    bool m_currentMonthBelow = false;

    MonthGridInputs m_inputs;
    CoalescedRefresh m_rebuild{this, [this] { rebuild(); }};
    CoalescedRefresh m_selectionRefresh{this, [this] { refreshSelection(); }};
    // A turn later than the request's own: after the frame of the step that asked.
    CoalescedRefresh m_prefetch{this, [this] { afterFrames(1, [this] { prefetchMonths(); }); }};
    bool m_shownOnce = false;
    bool m_gridsStale = true;
    int m_indexBuildCount = 0;
    int m_rebuildCount = 0;
};
