/*
 * Takes the images of the calendar side panel, the Timeline, the calendar dialog and the sign-out
 * question. Each scene first fills a world with sample calendars and events, then places the
 * panels in a frame over it, and then drives the stores or widgets into the state to show. The
 * frame keeps a reference to the user's world, so the user has to be declared before the frame.
 * Dates are counted from the clock's today, which keeps the events in the same relation to it.
 */
#include "screenshots.h"

#include <tests/support/named_child.h>
#include <tests/support/panels_world.h>

#include <app/account/account_header.h>
#include <app/calendars/calendar_dialog.h>
#include <app/calendars/calendar_selector_panel.h>
#include <app/calendars/hoverable_calendar_item.h>
#include <app/timeline/events_sidebar.h>
#include <app/ui/emoji/emoji_picker.h>
#include <app/ui/emoji/emoji_picker_dialog.h>
#include <app/ui/style/theme.h>
#include <app/utils/clock.h>

#include <QEnterEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

// A signed-in user with a few calendars and the coming weeks' events.
struct SampleUser {
    // Adds the first calendarCount entries of the list below, so a count above nine gives nine.
    // The new ids are kept in the same order: ids[0] is Work, ids[1] Family and ids[2] Travel.
    explicit SampleUser(int calendarCount = 5) {
        const QDate today = Clock::today();
        const QList<std::tuple<const char*, const char*, const char*>> calendars = {
            {"Work", "💼", "#6f97b8"},
            {"Family", "👨‍👩‍👧", "#c8a5b3"},
            {"Travel", "✈️", "#d4a373"},
            {"Fitness", "🏃", "#90a583"},
            {"Book club and other long names", "📚", "#806d8c"},
            {"Garden", "🌱", "#83b7b8"},
            {"Music", "🎵", "#deb168"},
            {"Birthdays", "🎂", "#bc8a8d"},
            {"Holidays", "🎄", "#8994a1"}};
        // The loop index is also stored as the calendar's order, so the panel's order follows this
        // list.
        for (int i = 0; i < calendarCount && i < calendars.size(); ++i) {
            const auto& [name, emoji, color] = calendars[i];
            ids.append(world.addCalendar(QString::fromUtf8(name), i, QString::fromUtf8(color),
                                         QString::fromUtf8(emoji)));
        }
        // The events below use ids[0] to ids[2]. With fewer calendars those indexes would be out
        // of range, so such a user gets no events.
        if (ids.size() < 3)
            return;
        addEvent("Design review", "📐", ids[0], today, today, "");
        addEvent("Ski trip", "⛷️", ids[2], today, today.addDays(4), "");
        // This event belongs to the primary calendar, whose id is general and which is not among
        // ids. It carries a colour of its own, while the others pass an empty one.
        addEvent("Dentist", "🦷", "general", today.addDays(2), today.addDays(2), "#a39088");
        addEvent("Sprint planning with the whole product team", "🗂️", ids[0], today.addDays(3),
                 today.addDays(3), "");
        addEvent("Grandma's birthday", "🎂", ids[1], today.addDays(6), today.addDays(6), "");
        addEvent("Conference in Lisbon", "🎤", ids[2], today.addDays(10), today.addDays(12), "");
        addEvent("Quarterly report", "📊", ids[0], today.addDays(15), today.addDays(15), "");
        // Began three days ago and ends tomorrow, so it is still running today although its start
        // has passed.
        addEvent("Old event", "🕰️", ids[0], today.addDays(-3), today.addDays(1), "");
    }

    // Writes straight to the storage and waits for it, so the event is stored when the call
    // returns. The first and last day are both part of the event; equal days make a one-day event.
    void addEvent(const char* title, const char* emoji, const QString& calendarId, QDate first,
                  QDate last, const char* color) {
        EventModel event;
        event.userId = world.user();
        event.title = QString::fromUtf8(title);
        event.emoji = QString::fromUtf8(emoji);
        event.calendarId = calendarId;
        event.categoryColor = QString::fromUtf8(color);
        event.dateStart = DateProps::fromDateTime(first);
        event.dateEnd = DateProps::fromDateTime(last);
        TestSupport::await(world.backend().storage().add(EventModel::collection, event.toMap()));
    }

    PanelsWorld world;
    QStringList ids;
};

// The calendar screen's frame: the selector at the left, the Timeline at the right and a
// plain middle where the year view goes.
struct ScreenFrame {
    // The panels cover x from 0 to 220 and from 960 to 1200. The 740 pixels between them hold no
    // widget, so the root's own background shows there, and it is given the surface colour for
    // that.
    explicit ScreenFrame(SampleUser& user)
        : world(user.world) {
        QWidget& root = world.root();
        root.resize(1200, 800);
        root.setAutoFillBackground(true);
        QPalette palette = root.palette();
        palette.setColor(QPalette::Window,
                         QColor::fromRgba(Theme::palette().surfaceContainerLowest));
        root.setPalette(palette);
        header = new AccountHeader(world.stores());
        panel =
            world.place(new CalendarSelectorPanel(world.stores(), header), QRect(0, 0, 220, 800));
        sidebar = world.place(new EventsSidebar(world.stores(), {}, {}), QRect(960, 0, 240, 800));
        // Waits until some calendar is selected, so that a scene's own toggle or clearing comes
        // after the first selection and is not overwritten by it.
        TestSupport::waitUntil([&] { return !world.events().selectedCalendarIds().isEmpty(); });
    }

    PanelsWorld& world;
    AccountHeader* header;
    CalendarSelectorPanel* panel;
    EventsSidebar* sidebar;
};

// Delivers an enter event directly to the widget, so that it reacts as if hovered without moving
// the real pointer.
void hover(QWidget* widget) {
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(widget, &enter);
}

// Without a calendar the dialog opens for a new one, with a calendar it opens for editing that
// one. The pointer is returned so that a scene can find and click the dialog's fields.
DesktopCalendarDialog* openDialog(PanelsWorld& world, std::optional<CalendarModel> calendar) {
    auto* dialog = new DesktopCalendarDialog(world.stores(), std::move(calendar));
    world.host().showModal(dialog);
    return dialog;
}

} // namespace

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    SampleUser user;
    ScreenFrame frame(user);
    // ids[3] is Fitness. Toggling it makes its row differ from those whose selection is left
    // alone.
    user.world.events().toggleCalendarSelection(user.ids[3]);
    s.settle(100);
    hover(frame.panel->findChildren<HoverableCalendarItem*>("CalendarRow").at(2));
    s.capture(&user.world.root(), QStringLiteral("panels_screen"), 1200, 800);
    s.capture(frame.panel, QStringLiteral("panels_selector"), 220, 800);
    s.capture(frame.sidebar, QStringLiteral("panels_timeline"), 240, 800);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    // Nine is the whole sample list, the longest the panel is shown with.
    SampleUser user(9);
    ScreenFrame frame(user);
    // An empty selection hides the events from the Timeline too, which the second image shows.
    user.world.events().setSelectedCalendars({});
    s.settle(100);
    hover(TestSupport::namedChild<HoverableCalendarItem>(frame.panel, "ShowAllRow"));
    s.capture(frame.panel, QStringLiteral("panels_selector_nine_none_shown"), 220, 800);
    s.capture(frame.sidebar, QStringLiteral("panels_timeline_empty"), 240, 800);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    // Two added calendars and the primary one make the three of the image's name. No events are
    // added for this user.
    SampleUser user(2);
    ScreenFrame frame(user);
    s.settle(100);
    s.capture(frame.panel, QStringLiteral("panels_selector_three"), 220, 800);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    SampleUser user;
    ScreenFrame frame(user);
    openDialog(user.world, std::nullopt);
    s.capture(&user.world.root(), QStringLiteral("panels_calendar_dialog_new"), 1200, 800);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    SampleUser user;
    ScreenFrame frame(user);
    DesktopCalendarDialog* dialog = openDialog(user.world, std::nullopt);
    // The dialog has to be up and at rest before keys and clicks are sent to its fields.
    s.settle();
    // Three spaces make a name that is not empty but has nothing to read, so that saving brings up
    // the name error.
    QTest::keyClicks(TestSupport::namedChild<QLineEdit>(dialog, "calendarName"), "   ");
    QTest::mouseClick(TestSupport::namedChild<QPushButton>(dialog, "save"), Qt::LeftButton);
    s.capture(&user.world.root(), QStringLiteral("panels_calendar_dialog_name_error"), 1200, 800);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    SampleUser user;
    ScreenFrame frame(user);
    // The list begins with the primary calendar, so Travel, the third one added, is at index 3 and
    // not 2.
    const CalendarModel travel = user.world.calendars().at(3);
    DesktopCalendarDialog* dialog = openDialog(user.world, travel);
    s.capture(&user.world.root(), QStringLiteral("panels_calendar_dialog_edit"), 1200, 800);
    // The edit image is already taken, so the same dialog can go on to its delete state for the
    // second one.
    QTest::mouseClick(dialog->findChild<QPushButton*>("delete"), Qt::LeftButton);
    s.capture(&user.world.root(), QStringLiteral("panels_calendar_dialog_delete"), 1200, 800);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    SampleUser user;
    ScreenFrame frame(user);
    DesktopCalendarDialog* dialog = openDialog(user.world, std::nullopt);
    s.settle();
    // The name is typed before the emoji button is clicked, because the open picker would be in
    // the way afterwards.
    QTest::keyClicks(TestSupport::namedChild<QLineEdit>(dialog, "calendarName"), "Photography");
    QTest::mouseClick(dialog->findChild<EmojiPickerPopup*>("emoji"), Qt::LeftButton);
    s.capture(&user.world.root(), QStringLiteral("panels_calendar_dialog_emoji"), 1200, 800);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    SampleUser user;
    ScreenFrame frame(user);
    // The header asks the question itself, so no click has to be led to it first.
    frame.header->confirmLogout();
    s.capture(&user.world.root(), QStringLiteral("panels_sign_out"), 1200, 800);
});
