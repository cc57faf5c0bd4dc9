/*
 * Takes the images of the year view, alone in a window at two widths and inside the full calendar
 * screen. A sample user with three calendars and a fixed set of events is stored first, then the
 * stores start listening and are waited for until everything has arrived. Scenes change the
 * settings before they build a view, then wait until the view has scrolled to its month. The first
 * scene is one long sequence, where each image starts from the pointer, selection and scroll state
 * the one before it left.
 */
#include "screenshots.h"

#include <tests/support/backend_fixture.h>
#include <tests/support/test_support.h>

#include <app/main.h>
#include <app/onboarding/first_run_setup.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/settings_provider.h>
#include <app/providers/store_scope.h>
#include <app/screens/calendar_screen.h>
#include <app/year_view/event_label_tooltip.h>
#include <app/year_view/month_grid.h>
#include <app/year_view/year_calendar.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {

// A signed-in user with three calendars and a year of sample events around 15 March 2025.
struct SampleYear {
    // The order of these members matters: user and stores are initialised from backend, and on the
    // way out stores goes before the backend it was built on.
    BackendFixture backend;
    QString user = backend.signUp(QStringLiteral("sam@example.com"));
    std::unique_ptr<StoreScope> stores = std::make_unique<StoreScope>(backend.registry());
    QString work, family, travel;

    SampleYear() {
        // Marks the first-run guide as done, so that it does not cover the calendar screen.
        TestSupport::await(FirstRunSetup::markComplete(*stores));
        work = addCalendar("Work", "💼", "#6f97b8", 0);
        family = addCalendar("Family", "👨‍👩‍👧", "#c8a5b3", 1);
        travel = addCalendar("Travel", "✈️", "#d4a373", 2);
        // Past days, today, a day with five events, bands across a week break and a month end.
        add("Team offsite", "🏔️", work, {2025, 3, 3}, {2025, 3, 5});
        // The dates here are QDate values, which count months from 1, unlike DateProps. A single
        // date picks the one-day form of add(), and a text after it is the event's colour.
        add("Dentist", "🦷", family, {2025, 3, 4});
        add("Quarterly review", "📊", work, {2025, 3, 11});
        add("Mia's recital", "🎻", family, {2025, 3, 13});
        add("Call with Tom", "📞", work, {2025, 3, 15});
        add("Ski trip", "⛷️", travel, {2025, 3, 14}, {2025, 3, 18});
        add("Sprint demo", "🚀", work, {2025, 3, 20});
        add("Book club", "📚", family, {2025, 3, 20});
        add("Yoga", "🧘", family, {2025, 3, 20});
        add("Lunch with Ana", "🍝", family, {2025, 3, 20});
        add("Release", "📦", work, {2025, 3, 20}, "#90a583");
        // The tooltip scene looks this event up by its title in the March grid.
        add("Lisbon", "🇵🇹", travel, {2025, 3, 28}, {2025, 4, 2});
        add("Tax return due", "🧾", family, {2025, 4, 10}, "#bc8a8d");
        add("Easter with grandma", "🐣", family, {2025, 4, 18}, {2025, 4, 21});
        add("Board meeting", "🏛️", work, {2025, 4, 24});
        add("Conference", "🎤", work, {2025, 5, 6}, {2025, 5, 8});
        add("Birthday", "🎂", family, {2025, 5, 17});
        add("Hiking weekend", "🥾", travel, {2025, 5, 30}, {2025, 6, 1});
        add("Launch", "🚀", work, {2025, 2, 12});
        add("Valentine's dinner", "🌹", family, {2025, 2, 14});
        add("Workshop", "🛠️", work, {2025, 2, 24}, {2025, 2, 26});
        add("New year", "🎆", family, {2025, 1, 1});
        add("Planning week", "🗓️", work, {2025, 1, 13}, {2025, 1, 17});
        add("Moving day", "📦", family, {2025, 1, 25});
        stores->events().listenToEvents();
        stores->calendars().listenToCalendars();
        // The three calendars added above and the primary one make four.
        TestSupport::waitUntil([&] { return stores->calendars().calendars().size() == 4; });
        // The number has to match the add() calls above. A new sample event needs a new count
        // here, or the wait runs until its time limit.
        TestSupport::waitUntil([&] { return stores->events().events().size() == 24; });
        QStringList all;
        for (const CalendarModel& calendar : stores->calendars().calendars())
            all << calendar.id;
        // Selects every calendar the store lists, the primary one included, so that none of the
        // sample events is hidden.
        stores->events().setSelectedCalendars(all);
    }

    QString addCalendar(const char* name, const char* emoji, const char* color, int order) {
        CalendarModel calendar;
        calendar.ownerId = user;
        calendar.name = QString::fromUtf8(name);
        calendar.emoji = QString::fromUtf8(emoji);
        calendar.color = QString::fromUtf8(color);
        calendar.order = order;
        return TestSupport::await(
            backend.storage().add(CalendarModel::collection, calendar.toMap()));
    }
    // Stores the event through the backend and waits for it. An empty colour leaves the event
    // without one of its own.
    void add(const char* title, const char* emoji, const QString& calendarId, QDate first,
             QDate last, const char* color = "") {
        EventModel event;
        event.userId = user;
        event.title = QString::fromUtf8(title);
        event.emoji = QString::fromUtf8(emoji);
        event.calendarId = calendarId;
        event.categoryColor = QString::fromUtf8(color);
        event.dateStart = DateProps::fromDateTime(first);
        event.dateEnd = DateProps::fromDateTime(last);
        TestSupport::await(backend.storage().add(EventModel::collection, event.toMap()));
    }
    void add(const char* title, const char* emoji, const QString& calendarId, QDate day,
             const char* color = "") {
        add(title, emoji, calendarId, day, day, color);
    }
    void setMondayFirst(bool monday) {
        // Wait for the stored value first, so that it cannot land after ours.
        SettingsProvider& settings = stores->settings();
        // The wait ends at the first change signal or after five seconds. Its result is not used,
        // so a signal that does not come costs time but does not stop the scene.
        QSignalSpy loaded(&settings, &SettingsProvider::changed);
        loaded.wait(5000);
        TestSupport::await(settings.setWeekStartsOnMonday(monday));
    }
    void setWeekNumbers(bool shown) {
        TestSupport::await(stores->settings().setShowWeekNumbers(shown));
    }
};

// The year view alone in a window, at the current month.
struct YearWindow {
    QWidget window;
    DesktopYearCalendar* view;
    // The view is parented to the window member, which has to be declared before it. With no
    // margins the view fills the window, so the width given here decides how many month columns
    // fit.
    explicit YearWindow(SampleYear& sample, int width, int height = 800)
        : view(new DesktopYearCalendar(sample.stores->events(), sample.stores->calendars(),
                                       sample.stores->settings(), 2025, &window)) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.resize(width, height);
        window.show();
        // A scroll bar still at 0 means that the view has not yet moved to its month, and an image
        // taken then would show the wrong months.
        TestSupport::waitUntil(
            [&] { return view->scrollArea()->verticalScrollBar()->value() > 0; });
        // Puts the pointer in the corner, so that no day or label looks hovered.
        QTest::mouseMove(&window, QPoint(1, 1));
    }
    // Gives a point 30 percent across the day's cell and 3 pixels above its bottom edge. A cell
    // from x 100 to 150 with its bottom at 80 gives (115, 77). The point is relative to the
    // month's grid, so it has to be sent to that same grid.
    QPoint cellPoint(const QDate& day) const {
        DesktopMonthGrid* grid = view->gridFor(MonthData::of(day));
        const QRectF cell = grid->gridLayout().cellRect(day.day());
        return QPointF(cell.left() + 0.3 * cell.width(), cell.bottom() - 3).toPoint();
    }
    DesktopMonthGrid* grid(const QDate& day) const { return view->gridFor(MonthData::of(day)); }
};

} // namespace

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    SampleYear sample;
    sample.setMondayFirst(true);
    YearWindow year(sample, 1200);
    s.capture(&year.window, QStringLiteral("year_view_3_columns_monday"));

    // The pointer resting on a label shows its tooltip.
    const auto& labels = year.grid(QDate(2025, 3, 28))->labels();
    // Rests the pointer on the middle of the Lisbon label and waits until some tooltip is visible,
    // since it need not appear at once. Tooltips are searched from the window down because they
    // are not looked for in the grid itself.
    for (const auto& label : labels)
        if (label.event->model->title == QStringLiteral("Lisbon")) {
            QTest::mouseMove(year.grid(QDate(2025, 3, 28)), label.rect.center().toPoint());
            TestSupport::waitUntil([&] {
                const auto tips = year.window.findChildren<EventLabelTooltip*>();
                return std::any_of(tips.begin(), tips.end(),
                                   [](const QWidget* tip) { return tip->isVisible(); });
            });
        }
    s.capture(&year.window, QStringLiteral("year_view_label_tooltip"));
    // Takes the pointer off the label, so that the tooltip does not stay into the next image.
    QTest::mouseMove(&year.window, QPoint(1, 1));

    // A selection in progress: first click on the 5th, the pointer on the 11th.
    QTest::mouseClick(year.grid(QDate(2025, 3, 5)), Qt::LeftButton, {},
                      year.cellPoint(QDate(2025, 3, 5)));
    QTest::mouseMove(year.grid(QDate(2025, 3, 11)), year.cellPoint(QDate(2025, 3, 11)));
    s.capture(&year.window, QStringLiteral("year_view_selection"));
    // Ends the unfinished selection, so that the focus ring is captured without it.
    QTest::keyClick(year.view, Qt::Key_Escape);

    // The focus ring, two days after today, and the Today button after scrolling away.
    QTest::keyClick(year.view, Qt::Key_Right);
    QTest::keyClick(year.view, Qt::Key_Right);
    s.capture(&year.window, QStringLiteral("year_view_focus_ring"));
    // Between two years: December, the next year's heading, January.
    QScrollBar* bar = year.view->scrollArea()->verticalScrollBar();
    // Scrolling to 420 pixels above the grid leaves room for the year heading and the end of the
    // year before.
    bar->setValue(year.view->gridFor({2025, 1})->y() - 420);
    s.capture(&year.window, QStringLiteral("year_view_year_heading"));
    // Far below the current month: the Today button points up.
    bar->setValue(year.view->gridFor({2025, 11})->y());
    s.capture(&year.window, QStringLiteral("year_view_today_button"));
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    SampleYear sample;
    sample.setMondayFirst(false);
    // At 700 pixels the view has two columns instead of three. The capture is given the same size
    // to match.
    YearWindow year(sample, 700);
    s.capture(&year.window, QStringLiteral("year_view_2_columns_sunday"), 700, 800);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    SampleYear sample;
    sample.setMondayFirst(false);
    // Set before the view is built, so that it is laid out with the week number column from the
    // start.
    sample.setWeekNumbers(true);
    YearWindow year(sample, 1200);
    s.capture(&year.window, QStringLiteral("year_view_week_numbers"));
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    SampleYear sample;
    sample.setMondayFirst(true);
    // The whole screen takes the store scope, while the window above hands the view its three
    // stores one by one.
    CalendarScreen screen(*sample.stores);
    screen.resize(1200, 800);
    screen.show();
    TestSupport::waitUntil(
        [&] { return screen.yearCalendar()->scrollArea()->verticalScrollBar()->value() > 0; });
    s.capture(&screen, QStringLiteral("calendar_screen"));
    screen.setShowTimeline(false);
    // Gives the Timeline time to collapse, so that the second image shows the narrow strip and not
    // a stage in between.
    s.settle(300);
    s.capture(&screen, QStringLiteral("calendar_screen_collapsed_strip"));
});
