/*
 * Renders the event dialog over the calendar screen, for a new event and for a stored one, with
 * its pickers, menu and confirmation open. DialogScene does the common work in its constructor: it
 * signs up a user, fills the backend, waits until the stores have caught up, and opens the dialog
 * through the screen. Each scene then calls the dialog's own methods or clicks in it and captures
 * the root window, which includes the overlay layers.
 */
#include "screenshots.h"

#include <app/event_editor/calendar_button.h>
#include <app/event_editor/color_button.h>
#include <app/event_editor/color_palette_popup.h>
#include <app/event_editor/compact_date_range_picker.h>
#include <app/event_editor/event_dialog.h>
#include <app/main.h>
#include <app/models/calendar_model.h>
#include <app/models/event_model.h>
#include <app/providers/auth_provider.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/store_scope.h>
#include <app/screens/calendar_screen.h>
#include <app/ui/emoji/emoji_picker.h>
#include <app/ui/emoji/emoji_picker_dialog.h>
#include <app/ui/overlay_host.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/named_child.h>
#include <tests/support/test_support.h>
#include <tests/support/top_overlay.h>

#include <app/onboarding/first_run_setup.h>

#include <QLineEdit>
#include <QTest>
#include <memory>

namespace {

// The calendar screen with the event dialog open over it, over a real backend with a few
// calendars.
struct DialogScene {
    // The flag chooses between a dialog on a stored event and one for a new event on 18 to 21
    // March. The order is fixed: the data is written first, the stores then listen and load it,
    // and only then are the screen and dialog created.
    explicit DialogScene(bool existing) {
        user = backend.signUp(QStringLiteral("ada@example.com"));
        // A returning user: the first-run guide is not part of these pictures.
        stores = std::make_unique<StoreScope>(backend.registry());
        TestSupport::await(FirstRunSetup::markComplete(*stores));
        addCalendar("Work", "💼", 0);
        addCalendar("Travel", "✈️", 1);
        addCalendar("Family and friends", "👨‍👩‍👧", 2);
        TestSupport::waitUntil([this] { return stores->auth().user().has_value(); });
        stores->events().listenToEvents();
        stores->calendars().listenToCalendars();
        // Three calendars added here plus the one the account already has. storedEvent() depends
        // on this wait, as it picks a calendar by index.
        TestSupport::waitUntil([this] { return stores->calendars().calendars().size() == 4; });
        QStringList all;
        for (const CalendarModel& calendar : stores->calendars().calendars())
            all.append(calendar.id);
        // Selects every calendar, so the stored event's calendar is among the selected ones.
        stores->events().setSelectedCalendars(all);

        root = std::make_unique<QWidget>();
        root->setAutoFillBackground(true);
        root->resize(1200, 800);
        auto* screen = new CalendarScreen(*stores, root.get());
        screen->setGeometry(root->rect());
        // Created after the screen, so that the layers lie above it.
        host = new OverlayHost(root.get());
        root->show();
        QTest::qWait(50);
        if (existing)
            screen->onEventTap(storedEvent());
        else
            screen->openDesktopEventDialog(QDate(2025, 3, 18), QDate(2025, 3, 21));
        // The dialog is the only layer just opened, so it is the content of the top route.
        dialog = qobject_cast<DesktopEventDialog*>(host->top()->content());
        QTest::qWait(50);
    }

    // Writes straight to the backend's storage, not through the provider, so the provider's list
    // shows the calendar only after it has loaded it.
    void addCalendar(const char* name, const char* emoji, qint64 order) {
        CalendarModel calendar;
        calendar.ownerId = user;
        calendar.name = QString::fromUtf8(name);
        calendar.emoji = QString::fromUtf8(emoji);
        calendar.order = order;
        TestSupport::await(backend.storage().add(CalendarModel::collection, calendar.toMap()));
    }

    EventModel storedEvent() {
        EventModel event;
        event.userId = user;
        event.title = QStringLiteral("Lisbon conference");
        event.emoji = QStringLiteral("🎤");
        // Index 2 is the third of the four loaded calendars; with fewer loaded, at() would be out
        // of range.
        event.calendarId = stores->calendars().calendars().at(2).id;
        event.categoryColor = QStringLiteral("#d4a373");
        event.dateStart = {7, 3, 2025};
        event.dateEnd = {11, 3, 2025};
        // The storage gives the id, so it is filled in after the map has been written. Without it
        // the dialog would not know which stored event it edits.
        event.id = TestSupport::await(backend.storage().add(EventModel::collection, event.toMap()));
        return event;
    }

    BackendFixture backend;
    QString user;
    std::unique_ptr<StoreScope> stores;
    // Declared after the stores and so destroyed before them, because the screen inside holds on
    // to them.
    std::unique_ptr<QWidget> root;
    OverlayHost* host = nullptr;
    DesktopEventDialog* dialog = nullptr;
};

} // namespace

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    DialogScene scene(false);
    s.capture(scene.root.get(), QStringLiteral("event_dialog_new"), 1200, 800);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    DialogScene scene(false);
    // A new event has no title yet, so saving it brings up the title error.
    scene.dialog->saveEvent();
    s.capture(scene.root.get(), QStringLiteral("event_dialog_title_error"), 1200, 800);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    DialogScene scene(true);
    // Choosing a colour saves the event; the footer then reports it.
    scene.dialog->findChild<ColorButton*>("color")->togglePicker();
    // The click is aimed at the centre of swatch 4, in the popup's own coordinates.
    QTest::mouseClick(
        TestSupport::topOverlay<ColorPalettePopup>(scene.dialog->findChild<ColorButton*>("color")),
        Qt::LeftButton, {}, ColorPalettePopup::swatchRect(4).center());
    // Saving goes through the backend and ends later; without the wait the picture could miss the
    // footer's report.
    TestSupport::waitUntil([&scene] { return scene.dialog->showSaved(); });
    s.capture(scene.root.get(), QStringLiteral("event_dialog_existing_saved"), 1200, 800);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    DialogScene scene(true);
    scene.dialog->findChild<CompactDateRangePicker*>("dateRange")->openPicker();
    s.capture(scene.root.get(), QStringLiteral("event_dialog_date_range_open"), 1200, 800);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    DialogScene scene(true);
    // Opens the menu by a direct call, without a click on the button.
    TestSupport::namedChild<CalendarButton>(scene.dialog, "calendar")->showMenu();
    s.capture(scene.root.get(), QStringLiteral("event_dialog_calendar_menu_open"), 1200, 800);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    DialogScene scene(true);
    scene.dialog->findChild<ColorButton*>("color")->togglePicker();
    s.capture(scene.root.get(), QStringLiteral("event_dialog_color_palette_open"), 1200, 800);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    DialogScene scene(true);
    TestSupport::namedChild<EmojiPickerPopup>(scene.dialog, "emoji")->openPicker();
    s.capture(scene.root.get(), QStringLiteral("event_dialog_emoji_picker_open"), 1200, 800);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    DialogScene scene(true);
    // Nothing answers the confirmation, so it is still open when the picture is taken.
    scene.dialog->deleteEvent();
    s.capture(scene.root.get(), QStringLiteral("event_dialog_delete_confirmation"), 1200, 800);
});
