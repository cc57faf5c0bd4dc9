#pragma once

#include <app/ical/calendar_file_actions.h>
#include <app/models/event_model.h>

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class CrossFadeSwitcher;
class DesktopYearCalendar;
class OnboardingOverlay;
class StoreScope;

// The main screen while a user is signed in: the calendar panel on the left, the year view
// in the middle, the Timeline on the right (open, or folded to a strip), the calendar keys
// 1 to 9, and the event dialog for a picked range or a clicked event. It starts the live
// lists of events and calendars after its first frame.
class CalendarScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarMinPageWidth = 950;
    static constexpr int sidebarFadeMs = 150;

    explicit CalendarScreen(StoreScope& stores, QWidget* parent = nullptr);

    // The year on paper for the user menu: the year view's month grids of the year shown in
    // the window of `context`.
    static CalendarFileActions::YearPrinting yearPrinting(StoreScope& stores, QWidget* context);

    bool showTimeline() const { return m_showTimeline; }
    // The Timeline's close button folds it; a click on the strip opens it again.
    void setShowTimeline(bool show);
    bool showOnboarding() const { return m_showOnboarding; }
    bool listenersStarted() const { return m_listenersStarted; }

    DesktopYearCalendar* yearCalendar() const { return m_yearCalendar; }

    void onEventTap(const EventModel& event);
    // Opens the event dialog for the days `start` to `end` and, when editing, the event.
    void openDesktopEventDialog(const QDate& start, const QDate& end,
                                const std::optional<EventModel>& event = std::nullopt);

signals:
    // Every request for the event dialog, whether or not a dialog can open yet.
    void eventDialogRequested(const QDate& start, const QDate& end,
                              const std::optional<EventModel>& event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildDesktopLayout();
    QWidget* buildCollapsedSidebar();
    QWidget* buildOpenSidebar();
    QCoro::Task<> checkOnboarding();
    void setShowOnboarding(bool show);
    void startListeners();
    // Some of the user's events could not be read: say how many (the rest show).
    void showUnreadableNotice(int count);
    bool handleKeyEvent(QKeyEvent* event);
    void updateSidebarVisibility();

    StoreScope& m_stores;
    bool m_showTimeline = true;
    bool m_showOnboarding = false;
    bool m_listenersStarted = false;
    DesktopYearCalendar* m_yearCalendar = nullptr;
    CrossFadeSwitcher* m_sidebar = nullptr;
    QPointer<OnboardingOverlay> m_onboarding;
};
