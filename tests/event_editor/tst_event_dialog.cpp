/*
 * Drives the event dialog through synthetic clicks and keys in a real window, then checks both
 * what the widgets show and what was stored. The dialog's writes pass through a controlled
 * database that counts them and can hold them back or make them fail, while the helpers seed and
 * read documents through the fixture's own storage and leave those counters alone. A test normally
 * seeds its documents, starts the stores listening, opens the dialog and then acts on it. That
 * order matters, because a new event picks its calendar just after opening, from whatever the
 * calendars store holds by then. The clock is fixed to 15 March 2025, and the expected day counts
 * are worked out from that date.
 */
#include <tests/support/chooser_window.h>
#include <tests/support/named_child.h>
#include <tests/support/tab_walk.h>
#include <tests/support/top_overlay.h>

#include <app/event_editor/calendar_button.h>
#include <app/event_editor/calendar_menu.h>
#include <app/event_editor/color_button.h>
#include <app/event_editor/color_palette_popup.h>
#include <app/event_editor/compact_date_range_picker.h>
#include <app/event_editor/date_range_grid.h>
#include <app/event_editor/date_range_popup.h>
#include <app/event_editor/event_dialog.h>
#include <app/event_editor/event_dialog_parts.h>
#include <app/main.h>
#include <app/models/event_model.h>
#include <app/providers/auth_provider.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/store_scope.h>
#include <app/screens/calendar_screen.h>
#include <app/services/document_database.h>
#include <app/ui/confirm_dialog.h>
#include <app/ui/emoji/emoji_grid_view.h>
#include <app/ui/emoji/emoji_picker.h>
#include <app/ui/emoji/emoji_picker_dialog.h>
#include <app/ui/snackbar_helper.h>
#include <app/utils/clock.h>
#include <app/utils/date_format.h>
#include <app/year_view/year_calendar.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/controlled_database.h>
#include <tests/support/test_support.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using TestSupport::waitUntil;

namespace {

// Tail of the notice expected once the database has been told to fail. The save and delete tests
// put their own prefix before it and compare the whole string, so it has to match the reported
// error to the letter.
const QString failureText = QStringLiteral("[database/unavailable] disk is full");

// A part of the dialog, found by its object name.
template <class T> T* part(const QObject* dialog, const char* name) {
    // findChild returns null when no descendant has both this type and this name. One test uses
    // that to show that an existing event has no "create" button; the callers that dereference the
    // result at once rely on the child being there.
    return dialog->findChild<T*>(QLatin1String(name));
}

// Takes the dialog as an argument because the calendar screen test passes a dialog that the screen
// opened itself, not m_dialog.
QLineEdit* titleField(const QObject* dialog) {
    return TestSupport::namedChild<QLineEdit>(dialog, "eventTitle");
}

} // namespace

// The event dialog over the real SQLite backend, driven by clicks and keys in a window
// with the overlay layer, as the calendar screen opens it.
class TestDesktopEventDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after every test function, and for every data row too,
    // so a row starts with a newly built backend, user and window and with write counters at zero.
    void init();
    void cleanup();

    void headerFollowsTheRange();
    void headerFollowsMidnight();
    void defaultCalendar_data();
    void defaultCalendar();
    void createWritesTheEventAndSelectsItsCalendar();
    void calendarsArrivingLaterAreUsedAtSave();
    void emptyTitleIsRefused_data();
    void emptyTitleIsRefused();
    void refusedWithoutUserOrCalendar_data();
    void refusedWithoutUserOrCalendar();
    void editSavesEachChooserChangeOnce();
    void changeDuringSlowSaveIsSavedWhenItEnds_data();
    void changeDuringSlowSaveIsSavedWhenItEnds();
    void savedStaysAfterTheLatestSave();
    void saveFailureShowsTheError_data();
    void saveFailureShowsTheError();
    void storedColourNameIsKept();
    void deleteAsksFirst();
    void deleteOffersUndo();
    void deleteFailureShowsTheError();
    void closingLosesTypedText_data();
    void closingLosesTypedText();
    void enterSavesAndCloses();
    void keypadEnterSavesWithoutClosing();
    void calendarScreenOpensTheDialog();
    void tabReachesEveryControl_data();
    void tabReachesEveryControl();
    void existingEventKeepsItsCalendar();

private:
    // Without an event the dialog opens for a new one. Tests of a stored event pass its own
    // startDay and endDay as the range.
    void open(QDate start, QDate end, std::optional<EventModel> event = {});
    QString addCalendar(const QString& name, qint64 order);
    EventModel addEvent(const QString& title);
    std::optional<DocumentSnapshot> storedEvent(const QString& id);
    QList<DocumentSnapshot> storedEvents();
    void startListening(bool calendars = true);
    QString notice();

    void chooseColor(const QString& color);
    void chooseCalendar(const QString& calendarId);
    void chooseRange(QDate first, QDate last);
    void chooseFirstEmoji();
    bool saved(int updates);

    // The controlled database wraps the backend's own, the stores are built from the backend's
    // registry, and the dialog in the window refers to the stores. Whatever is used must outlive
    // its user, which is why cleanup resets these four from the bottom up.
    std::unique_ptr<BackendFixture> m_backend;
    std::unique_ptr<ControlledDatabase> m_database;
    std::unique_ptr<StoreScope> m_stores;
    std::unique_ptr<ChooserWindow> m_window;
    QString m_user;
    // This pointer and the route below turn null by themselves when their object is destroyed.
    // Tests wait for that to learn that the dialog has closed, so neither may be dereferenced
    // after a step that can close it.
    QPointer<DesktopEventDialog> m_dialog;
    QPointer<OverlayRoute> m_route;
};

void TestDesktopEventDialog::init() {
    // Fixed before anything is built, so that whatever asks for today's date gets 15 March 2025
    // from the start.
    TestSupport::fixClock(2025, 3, 15);
    m_backend = std::make_unique<BackendFixture>();
    m_user = m_backend->signUp(QStringLiteral("me@example.com"));
    m_database = std::make_unique<ControlledDatabase>(m_backend->database());
    // Registered before the stores are built from the same registry, so that the dialog's writes
    // reach the counting database. The registry gets a bare pointer; m_database keeps the
    // ownership.
    m_backend->registry().registerPlugin(PluginRegistry::DocumentDatabaseName, m_database.get());
    m_stores = std::make_unique<StoreScope>(m_backend->registry());
    // Creating an event without a signed-in user is refused, so no test may begin before the auth
    // store knows the user.
    QVERIFY(waitUntil([this] { return m_stores->auth().user().has_value(); }));
    m_window = std::make_unique<ChooserWindow>();
    m_window->root().resize(1200, 800);
    m_window->root().show();
    m_window->root().activateWindow();
    // A widget has the keyboard focus only while its window is active. Without this wait, open()
    // could wait in vain for the title field's focus.
    QVERIFY(QTest::qWaitForWindowActive(&m_window->root()));
}

void TestDesktopEventDialog::cleanup() {
    // The window goes first because the dialogs in it hold a reference to the stores; the stores
    // go before the database they write to, and the wrapping database before the backend it wraps.
    m_window.reset();
    m_stores.reset();
    m_database.reset();
    m_backend.reset();
}

// --- Helpers ---------------------------------------------------------------------------

void TestDesktopEventDialog::open(QDate start, QDate end, std::optional<EventModel> event) {
    m_dialog = new DesktopEventDialog(*m_stores, start, end, std::move(event));
    // The route is kept beside the dialog because it carries the outcome: tests await its result,
    // spy on its closed signal or wait for it to disappear.
    m_route = m_window->host().showModal(m_dialog);
    // After the first frame a new event picks its calendar; the title takes the focus, in
    // an existing event's dialog too.
    QVERIFY(waitUntil([this] { return titleField(m_dialog)->hasFocus(); }));
}

void TestDesktopEventDialog::startListening(bool calendars) {
    m_stores->events().listenToEvents();
    if (!calendars)
        return;
    m_stores->calendars().listenToCalendars();
    // Returns as soon as one calendar is there. A user who has stored none still gets one called
    // "general", so a test that adds its own calendar goes on to wait for a size of two.
    QVERIFY(waitUntil([this] { return !m_stores->calendars().calendars().isEmpty(); }));
}

QString TestDesktopEventDialog::addCalendar(const QString& name, qint64 order) {
    CalendarModel calendar;
    calendar.ownerId = m_user;
    calendar.name = name;
    calendar.emoji = QStringLiteral("💼");
    calendar.order = order;
    // Goes straight to the fixture's storage, past the controlled database, so seeding does not
    // raise adds(). The result is the new document's id, which is also the calendar's id in the
    // store.
    return TestSupport::await(
        m_backend->storage().add(CalendarModel::collection, calendar.toMap()));
}

// A stored event with to-dos, sharing fields and an update time the app never writes.
EventModel TestDesktopEventDialog::addEvent(const QString& title) {
    EventModel event;
    event.userId = m_user;
    event.title = title;
    event.emoji = QStringLiteral("🎂");
    event.categoryColor = QStringLiteral("#806d8c");
    // Day, month, year, with months counted from zero: {20, 2, 2025} is 20 March 2025, and the
    // event covers 20 to 22 March.
    event.dateStart = {20, 2, 2025};
    event.dateEnd = {22, 2, 2025};
    event.shared = true;
    event.extras.edit().sharedWithUserIds = {QStringLiteral("friend-1")};
    event.extras.edit().sharedWithEmails = {QStringLiteral("friend@example.com")};
    event.updatedAt = QStringLiteral("2025-01-02T03:04:05Z");
    event.extras.edit().todos = {
        TodoItem{QStringLiteral("Buy cake"), true, QStringLiteral("friend-1"), {}},
        TodoItem{QStringLiteral("Invite"), false, {}, {}}};
    // The id exists only once the document has been stored, so it is set on the returned copy
    // afterwards. That lets a test compare this model as a whole with one read back from storage.
    event.id = TestSupport::await(m_backend->storage().add(EventModel::collection, event.toMap()));
    return event;
}

// Reads from the fixture's storage and not from the live events store, so the tests see what was
// written, whether or not a listener has delivered it yet. The query takes in just the events of
// the user signed up in init.
QList<DocumentSnapshot> TestDesktopEventDialog::storedEvents() {
    return TestSupport::await(
        m_backend->storage().get(Query{EventModel::collection, QStringLiteral("userId"), m_user}));
}

// Gives nullopt when the user has no event with this id, which is how the tests see a deletion.
// Callers that expect the event to exist dereference the result directly.
std::optional<DocumentSnapshot> TestDesktopEventDialog::storedEvent(const QString& id) {
    for (const DocumentSnapshot& document : storedEvents())
        if (document.id == id)
            return document;
    return std::nullopt;
}

// Notices belong to the window's root and not to the dialog, so the message about a deletion can
// be read after the dialog has gone. An empty string means that there is no notice yet.
QString TestDesktopEventDialog::notice() {
    return NoticeQueue::of(&m_window->root())->currentMessage();
}

void TestDesktopEventDialog::chooseColor(const QString& color) {
    ColorButton* button = part<ColorButton>(m_dialog, "color");
    m_window->clickCentre(button);
    ColorPalettePopup* palette = TestSupport::topOverlay<ColorPalettePopup>(button);
    QVERIFY(palette);
    // The colour is looked up as text, so it must be spelled just as the palette spells it.
    // indexOf gives -1 for a colour the palette does not offer, and the helper stops there instead
    // of clicking beside the swatches.
    const int index = int(palette->colors().indexOf(color));
    QVERIFY(index >= 0);
    m_window->clickAt(palette, ColorPalettePopup::swatchRect(index).center());
    // Checked without waiting: the palette has to close within the click itself, unlike the
    // calendar menu, whose choice arrives later.
    QVERIFY(!button->isPickerOpen());
}

void TestDesktopEventDialog::chooseCalendar(const QString& calendarId) {
    CalendarButton* button = TestSupport::namedChild<CalendarButton>(m_dialog, "calendar");
    m_window->clickCentre(button);
    CalendarMenu* menu = button->menu();
    QVERIFY(menu);
    int row = 0;
    while (row < menu->calendars().size() && menu->calendars()[row].id != calendarId)
        ++row;
    // The loop above stops at size() when no row has the wanted id, so this check keeps rowRect
    // from being asked for a row past the end.
    QVERIFY(row < menu->calendars().size());
    // Set up before the click so that the signal cannot be missed. wait() looks at signals that
    // arrive while it runs, so the helper also depends on the change coming after the click and
    // not during it.
    QSignalSpy reported(button, &CalendarButton::changed);
    m_window->clickAt(menu, menu->rowRect(row).center());
    // The choice arrives once the menu's route has closed.
    QVERIFY(reported.wait());
}

void TestDesktopEventDialog::chooseRange(QDate first, QDate last) {
    CompactDateRangePicker* picker = part<CompactDateRangePicker>(m_dialog, "dateRange");
    m_window->clickCentre(picker);
    DateRangePopup* popup = TestSupport::topOverlay<DateRangePopup>(picker);
    QVERIFY(popup);
    // The days are clicked in the order given. A caller may pass the later day first to test the
    // sorting, or the same day twice for a range of one day.
    for (QDate day : {first, last}) {
        const int cell =
            TestSupport::namedChild<DateRangeGrid>(popup, "DateRangeGrid")->layout().cellOf(day);
        // cellOf gives noTarget for a day that has no cell in the grid as shown. The helper does
        // not turn to another month, so both days must lie on the page the picker opens with.
        QVERIFY(cell != DatePickerLayout::noTarget);
        m_window->clickAt(TestSupport::namedChild<DateRangeGrid>(popup, "DateRangeGrid"),
                          DatePickerLayout::cellRect(cell).center());
    }
    // Two clicks on days and this one make up a single change: for an existing event the tests
    // expect one update for the whole range, not one for each click.
    m_window->clickCentre(TestSupport::namedChild<QPushButton>(popup, "DateRangeDone"));
    QVERIFY(!picker->isPickerOpen());
}

void TestDesktopEventDialog::chooseFirstEmoji() {
    EmojiPickerPopup* popup = TestSupport::namedChild<EmojiPickerPopup>(m_dialog, "emoji");
    m_window->clickCentre(popup);
    QVERIFY(popup->isOpen());
    // The open picker is looked for in the overlay on top, since it does not live among the
    // children of the tile that was clicked.
    auto* picker = TestSupport::namedChild<EmojiPicker>(TestSupport::topOverlay<QWidget>(popup),
                                                        "EmojiPicker");
    auto* grid = TestSupport::namedChild<EmojiGridView>(picker, "EmojiGrid");
    // A scroll area takes mouse events through its viewport, so the click goes there and not to
    // the grid itself.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect({0, 0}).center());
    QVERIFY(!popup->isOpen());
}

// Waits until the given number of updates reached the database and the last one ended.
bool TestDesktopEventDialog::saved(int updates) {
    // Returned and not verified here, so that a timeout is reported at the calling line. updates()
    // counts from the start of the test, so successive changes are checked as saved(1), saved(2)
    // and so on.
    return waitUntil(
        [this, updates] { return m_database->updates() == updates && !m_dialog->isSaving(); });
}

// --- Opening and creating --------------------------------------------------------------

void TestDesktopEventDialog::headerFollowsTheRange() {
    startListening();
    open(QDate(2025, 3, 18), QDate(2025, 3, 20));
    // From 15 to 18 March is 3 days. The duration counts both ends, so 18, 19 and 20 March make 3
    // days as well.
    QCOMPARE(part<DialogChip>(m_dialog, "daysUntil")->text(), QStringLiteral("In 3 days"));
    QCOMPARE(part<DialogChip>(m_dialog, "duration")->text(), QStringLiteral("3 days"));
    // This is #6f97b8, the colour a new event has until another is chosen; the create test finds
    // the same value in storage.
    QCOMPARE(part<DialogChip>(m_dialog, "daysUntil")->foreground(), QColor(0x6f, 0x97, 0xb8));
    // Alpha is stored in whole steps, so it need not be exactly 0.12. In eight bits the nearest
    // value is 31/255, about 0.1216, which the tolerance of 0.005 accepts.
    QVERIFY(qAbs(part<DialogChip>(m_dialog, "daysUntil")->background().alphaF() - 0.12) < 0.005);
    QCOMPARE(part<CompactDateRangePicker>(m_dialog, "dateRange")->startDate(), QDate(2025, 3, 18));

    // The later day is clicked first, so the dialog has to put the two in order before it reports
    // a start and an end.
    chooseRange(QDate(2025, 3, 30), QDate(2025, 3, 24));
    QCOMPARE(m_dialog->selectedStartDate(), QDate(2025, 3, 24));
    QCOMPARE(m_dialog->selectedEndDate(), QDate(2025, 3, 30));
    // 24 March is 9 days ahead and is shown as one week, without the 2 days left over. 24 to 30
    // March, both included, is exactly 7 days, hence "1 week" for the duration.
    QCOMPARE(part<DialogChip>(m_dialog, "daysUntil")->text(), QStringLiteral("In 1 week"));
    QCOMPARE(part<DialogChip>(m_dialog, "duration")->text(), QStringLiteral("1 week"));
    QCOMPARE(formatDateRange(m_dialog->selectedStartDate(), m_dialog->selectedEndDate()),
             QStringLiteral("24 - 30 Mar 2025"));
    QCOMPARE(part<CompactDateRangePicker>(m_dialog, "dateRange")->startDate(), QDate(2025, 3, 24));

    chooseColor(QStringLiteral("#d4a373"));
    QCOMPARE(part<DialogChip>(m_dialog, "daysUntil")->foreground(), QColor(0xd4, 0xa3, 0x73));
    QCOMPARE(part<ColorButton>(m_dialog, "color")->selectedColor(), QStringLiteral("#d4a373"));
    // A new event is written only on "Create".
    QCOMPARE(m_database->adds() + m_database->updates(), 0);
    // Focus went into the title field after the first frame.
    QVERIFY(titleField(m_dialog)->hasFocus());
}

void TestDesktopEventDialog::headerFollowsMidnight() {
    TestSupport::fixClock(2025, 3, 15, 23, 59);
    startListening();
    open(QDate(2025, 3, 16), QDate(2025, 3, 16));
    QCOMPARE(part<DialogChip>(m_dialog, "daysUntil")->text(), QStringLiteral("Tomorrow"));
    // Two minutes after 23:59 it is 00:01 on 16 March, the day of the event. The chip is read
    // straight away, so it has to be updated within advance() and not at some later repaint.
    Clock::advance(qint64{2} * 60 * 1000);
    QCOMPARE(part<DialogChip>(m_dialog, "daysUntil")->text(), QStringLiteral("Today"));
}

void TestDesktopEventDialog::defaultCalendar_data() {
    // "X" names the stored calendar, "B" no calendar; "unset": never initialised.
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no selection yet") << "unset"
                                      << "general";
    QTest::newRow("empty selection") << ""
                                     << "general";
    QTest::newRow("first that exists") << "B,X"
                                       << "X";
    QTest::newRow("none exists") << "B"
                                 << "general";
    QTest::newRow("selection order wins") << "X,general"
                                          << "X";
}

void TestDesktopEventDialog::defaultCalendar() {
    QFETCH(QString, selection);
    QFETCH(QString, expected);
    const QString stored = addCalendar(QStringLiteral("Work"), 0);
    startListening();
    // startListening returns at the first calendar. Both the stored one and "general" must be
    // present before opening, or the dialog would choose from half a list.
    QVERIFY(waitUntil([this] { return m_stores->calendars().calendars().size() == 2; }));
    // "unset" skips the call altogether, while an empty string is split into an empty list and
    // still handed over. These are two different states of the store, and both must lead to
    // "general".
    if (selection != "unset") {
        QStringList ids = selection.split(',', Qt::SkipEmptyParts);
        // Puts the real id in place of "X", since ids are known only at run time. "B" and
        // "general" contain no capital X and stay as they are; "B,X" becomes "B" followed by the
        // stored id.
        ids.replaceInStrings(QStringLiteral("X"), stored);
        m_stores->events().setSelectedCalendars(ids);
    }
    open(QDate(2025, 3, 20), QDate(2025, 3, 20));
    QCOMPARE(m_dialog->selectedCalendarId(),
             std::optional<QString>(expected == "X" ? stored : expected));
    // The button keeps its own idea of the calendar, so it is compared with the dialog's: what the
    // user sees must be what will be saved.
    QCOMPARE(TestSupport::namedChild<CalendarButton>(m_dialog, "calendar")->selectedCalendar()->id,
             *m_dialog->selectedCalendarId());
}

void TestDesktopEventDialog::createWritesTheEventAndSelectsItsCalendar() {
    const QString work = addCalendar(QStringLiteral("Work"), 0);
    startListening();
    QVERIFY(waitUntil([this] { return m_stores->calendars().calendars().size() == 2; }));
    open(QDate(2025, 3, 20), QDate(2025, 3, 22));
    chooseCalendar(work);
    // The blanks around the title are deliberate: the stored title is expected as "Ski trip",
    // trimmed at both ends.
    QTest::keyClicks(titleField(m_dialog), QStringLiteral("  Ski trip "));
    m_window->clickCentre(part<QPushButton>(m_dialog, "create"));
    // Waits until the dialog closes itself after saving. The route's result is the start date of
    // the new event, and a dialog that is merely dismissed yields an invalid value instead.
    const QVariant result = TestSupport::await(m_route->result());

    QCOMPARE(result.toDate(), QDate(2025, 3, 20));
    const QList<DocumentSnapshot> documents = storedEvents();
    QCOMPARE(documents.size(), 1);
    const ValueMap& data = documents.first().data;
    // Compares the complete list of keys in its order, so a field that is added, dropped or moved
    // fails here. No update time is among them.
    QCOMPARE(data.keys(), QStringList({"userId", "title", "calendarId", "emoji", "shared",
                                       "categoryColor", "sharedWithUserIds", "sharedWithEmails",
                                       "dateStart", "dateEnd", "todos", "startDay", "endDay"}));
    const EventModel event = EventModel::fromDocument(documents.first());
    QCOMPARE(event.userId, m_user);
    QCOMPARE(event.title, QStringLiteral("Ski trip"));
    QCOMPARE(event.calendarId, work);
    QCOMPARE(event.emoji, QStringLiteral("📅"));
    QCOMPARE(event.categoryColor, QStringLiteral("#6f97b8"));
    QCOMPARE(event.shared, false);
    QVERIFY(event.extras->sharedWithUserIds.isEmpty() && event.extras->sharedWithEmails.isEmpty());
    QVERIFY(event.extras->todos.isEmpty());
    QCOMPARE(event.dateStart, (DateProps{20, 2, 2025}));
    QCOMPARE(event.dateEnd, (DateProps{22, 2, 2025}));
    // The calendar is made visible: an unset selection becomes exactly that calendar.
    QCOMPARE(m_stores->events().selectedCalendarIds(), QStringList{work});
}

void TestDesktopEventDialog::calendarsArrivingLaterAreUsedAtSave() {
    open(QDate(2025, 3, 20), QDate(2025, 3, 20));
    QCOMPARE(m_dialog->selectedCalendarId(), std::nullopt);
    QVERIFY(TestSupport::namedChild<CalendarButton>(m_dialog, "calendar")->isHidden());
    startListening();
    QVERIFY(TestSupport::namedChild<CalendarButton>(m_dialog, "calendar")
                ->isVisible()); // rebuilt when the store notified
    // The choice is made once, after the first frame, when the list was still empty. The arrival
    // of calendars shows the button but does not choose again, so the id stays unset until saving,
    // which then falls back to "general".
    QCOMPARE(m_dialog->selectedCalendarId(), std::nullopt);
    QTest::keyClicks(titleField(m_dialog), QStringLiteral("Dentist"));
    QTest::keyClick(titleField(m_dialog), Qt::Key_Return);
    QVERIFY(waitUntil([this] { return !m_route; }));
    const QList<DocumentSnapshot> documents = storedEvents();
    QCOMPARE(documents.size(), 1);
    QCOMPARE(documents.first().data.value("calendarId").toString(), QStringLiteral("general"));
}

void TestDesktopEventDialog::emptyTitleIsRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("existing");
    QTest::newRow("new, nothing typed") << QString() << false;
    QTest::newRow("new, blanks") << QStringLiteral("   ") << false;
    QTest::newRow("existing, cleared") << QString() << true;
}

void TestDesktopEventDialog::emptyTitleIsRefused() {
    QFETCH(QString, typed);
    QFETCH(bool, existing);
    startListening();
    if (existing) {
        const EventModel event = addEvent(QStringLiteral("Birthday"));
        open(event.startDay(), event.endDay(), event);
        titleField(m_dialog)->clear();
        titleField(m_dialog)->setFocus();
    } else {
        open(QDate(2025, 3, 20), QDate(2025, 3, 20));
    }
    QTest::keyClicks(titleField(m_dialog), typed);
    // Moves the focus off the title, so that Return is handled by the dialog itself and the later
    // focus check proves that the refusal put the cursor back into the title field.
    m_dialog->setFocus();
    QTest::keyClick(m_dialog, Qt::Key_Return);

    QVERIFY(m_dialog->showTitleError());
    QVERIFY(part<QLabel>(m_dialog, "titleError")->isVisible());
    QCOMPARE(part<QLabel>(m_dialog, "titleError")->text(), QStringLiteral("Please enter a title"));
    QCOMPARE(titleField(m_dialog)->palette().color(QPalette::PlaceholderText),
             QColor(0xE5, 0x73, 0x73));
    QVERIFY(titleField(m_dialog)->hasFocus());
    // A change of colour does not save an event without a title either.
    if (existing)
        chooseColor(QStringLiteral("#83b7b8"));
    // Lets pending events run, so that a save queued by the steps above would have reached the
    // database before its counters are read.
    QTest::qWait(0);
    QCOMPARE(m_database->adds() + m_database->updates(), 0);
    QVERIFY(m_route && m_route->isOpen());

    // One typed character is enough to take the error back: the label is hidden and the
    // placeholder returns to its grey.
    QTest::keyClick(titleField(m_dialog), Qt::Key_A);
    QVERIFY(!m_dialog->showTitleError());
    QVERIFY(!part<QLabel>(m_dialog, "titleError")->isVisible());
    QCOMPARE(titleField(m_dialog)->palette().color(QPalette::PlaceholderText),
             QColor(0xBD, 0xBD, 0xBD));
}

void TestDesktopEventDialog::refusedWithoutUserOrCalendar_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("message");
    QTest::newRow("no user") << false << "Please sign in to create events";
    QTest::newRow("no calendar") << true << "Please create a calendar first";
}

void TestDesktopEventDialog::refusedWithoutUserOrCalendar() {
    QFETCH(bool, signedIn);
    QFETCH(QString, message);
    // The calendars store never listens here, so its list stays empty.
    if (!signedIn) {
        m_backend->signOut();
        QVERIFY(waitUntil([this] { return !m_stores->auth().user(); }));
    }
    open(QDate(2025, 3, 20), QDate(2025, 3, 20));
    // With a title typed, the refusal cannot come from the title check. A signed-out user has no
    // calendars here either, so the first row also pins the order of the checks: user before
    // calendar.
    QTest::keyClicks(titleField(m_dialog), QStringLiteral("Dentist"));
    m_window->clickCentre(part<QPushButton>(m_dialog, "create"));
    // Read without waiting, because the refusal is made within the click, before anything
    // asynchronous starts.
    QCOMPARE(notice(), message);
    QVERIFY(!m_dialog->isSaving());
    QVERIFY(m_route && m_route->isOpen());
    QCOMPARE(m_database->adds(), 0);
}

// --- Editing ---------------------------------------------------------------------------

void TestDesktopEventDialog::editSavesEachChooserChangeOnce() {
    const QString work = addCalendar(QStringLiteral("Work"), 0);
    startListening();
    QVERIFY(waitUntil([this] { return m_stores->calendars().calendars().size() == 2; }));
    const EventModel event = addEvent(QStringLiteral("Birthday"));
    open(event.startDay(), event.endDay(), event);
    QVERIFY(titleField(m_dialog)->hasFocus()); // an existing event opens on its title too
    QVERIFY(!part<QPushButton>(m_dialog, "create"));
    // The seeded event names no calendar, so the dialog shows "general" for it.
    QCOMPARE(m_dialog->selectedCalendarId(), std::optional<QString>("general"));

    // Typing alone saves nothing.
    titleField(m_dialog)->setFocus();
    // Puts the cursor behind "Birthday" with nothing selected, so that the typed text is appended
    // and the title becomes "Birthday party".
    titleField(m_dialog)->end(false);
    QTest::keyClicks(titleField(m_dialog), QStringLiteral(" party"));
    QTest::qWait(0);
    QCOMPARE(m_database->updates(), 0);

    // Each report saves once, the typed title with it.
    chooseColor(QStringLiteral("#90a583"));
    QVERIFY(saved(1));
    QCOMPARE(part<SaveStatus>(m_dialog, "saveStatus")->text(), QStringLiteral("Saved"));
    EventModel stored = EventModel::fromDocument(*storedEvent(event.id));
    QCOMPARE(stored.title, QStringLiteral("Birthday party"));
    QCOMPARE(stored.categoryColor, QStringLiteral("#90a583"));

    chooseCalendar(work);
    QVERIFY(saved(2));
    QCOMPARE(EventModel::fromDocument(*storedEvent(event.id)).calendarId, work);

    chooseRange(QDate(2025, 3, 24), QDate(2025, 3, 26));
    QVERIFY(saved(3));
    stored = EventModel::fromDocument(*storedEvent(event.id));
    QCOMPARE(stored.dateStart, (DateProps{24, 2, 2025}));
    QCOMPARE(stored.dateEnd, (DateProps{26, 2, 2025}));

    chooseFirstEmoji();
    QVERIFY(saved(4));
    QVERIFY(m_dialog->selectedEmoji() != event.emoji);
    QCOMPARE(EventModel::fromDocument(*storedEvent(event.id)).emoji, m_dialog->selectedEmoji());

    // The same colour again is a report like any other.
    chooseColor(QStringLiteral("#90a583"));
    QVERIFY(saved(5));

    // What the dialog does not edit stays as stored, the update time included.
    stored = EventModel::fromDocument(*storedEvent(event.id));
    QCOMPARE(stored.extras->todos, event.extras->todos);
    QCOMPARE(stored.shared, true);
    QCOMPARE(stored.extras->sharedWithUserIds, event.extras->sharedWithUserIds);
    QCOMPARE(stored.extras->sharedWithEmails, event.extras->sharedWithEmails);
    QCOMPARE(stored.updatedAt, event.updatedAt);
    QCOMPARE(m_database->adds(), 0);
    QVERIFY(m_route && m_route->isOpen());
}

void TestDesktopEventDialog::changeDuringSlowSaveIsSavedWhenItEnds_data() {
    QTest::addColumn<bool>("closeBeforeItEnds");
    QTest::newRow("dialog stays open") << false;
    QTest::newRow("dialog closed while saving") << true;
}

void TestDesktopEventDialog::changeDuringSlowSaveIsSavedWhenItEnds() {
    QFETCH(bool, closeBeforeItEnds);
    const QString work = addCalendar(QStringLiteral("Work"), 0);
    startListening();
    QVERIFY(waitUntil([this] { return m_stores->calendars().calendars().size() == 2; }));
    const EventModel event = addEvent(QStringLiteral("Birthday"));
    open(event.startDay(), event.endDay(), event);

    // Turned on once the dialog is open, so that the first chooser change starts a save which
    // cannot finish until the test lets it.
    m_database->holdWrites(true);
    chooseFirstEmoji();
    QVERIFY(waitUntil([this] { return m_database->waiting() == 1; }));
    QVERIFY(m_dialog->isSaving());
    QCOMPARE(part<SaveStatus>(m_dialog, "saveStatus")->text(), QStringLiteral("Saving..."));
    const QString emoji = m_dialog->selectedEmoji();

    // Not written beside the running save, but after it, as one more update.
    chooseColor(QStringLiteral("#c8a5b3"));
    chooseCalendar(work);
    // updates() counts a write when it reaches the database, even while it is held. One therefore
    // means that just the emoji's save was sent, and that the colour and the calendar are still
    // waiting for it to end.
    QCOMPARE(m_database->updates(), 1);
    if (closeBeforeItEnds) {
        m_dialog->closeDialog();
        // Waits until the dialog object itself is destroyed, so the second update below has to
        // come about without it.
        QVERIFY(waitUntil([this] { return !m_dialog; }));
    }

    // Holding is switched off before the release. The second save starts when the first one ends,
    // and it would be held in its turn if the order were reversed.
    m_database->holdWrites(false);
    m_database->release();
    // Two updates for three changes: one for the emoji, and one that carries the colour and the
    // calendar together.
    QVERIFY(waitUntil([this] { return m_database->updates() == 2 && m_database->waiting() == 0; }));
    QVERIFY(waitUntil([this, &event, &work] {
        return EventModel::fromDocument(*storedEvent(event.id)).calendarId == work;
    }));
    const EventModel stored = EventModel::fromDocument(*storedEvent(event.id));
    QCOMPARE(stored.emoji, emoji);
    QCOMPARE(stored.categoryColor, QStringLiteral("#c8a5b3"));
    // saved() reads m_dialog, which is null in the row that closed the dialog, so the status is
    // checked only while the dialog is open.
    if (!closeBeforeItEnds) {
        QVERIFY(saved(2));
        QCOMPARE(part<SaveStatus>(m_dialog, "saveStatus")->text(), QStringLiteral("Saved"));
    }
}

void TestDesktopEventDialog::savedStaysAfterTheLatestSave() {
    startListening();
    const EventModel event = addEvent(QStringLiteral("Birthday"));
    open(event.startDay(), event.endDay(), event);
    QTimer* timer = part<QTimer>(m_dialog, "savedTimer");
    QCOMPARE(timer->interval(), 1500);
    QVERIFY(timer->isSingleShot());

    chooseColor(QStringLiteral("#90a583"));
    QVERIFY(saved(1));
    QVERIFY(m_dialog->showSaved());
    QVERIFY(timer->isActive());
    // Let part of the first period run out, then save again: the period starts over.
    QVERIFY(waitUntil([timer] { return timer->remainingTime() < 1200; }));
    chooseColor(QStringLiteral("#d4a373"));
    QVERIFY(saved(2));
    // Of the 1500 ms period less than 1200 ms was left before the second save, so a value above
    // 1200 is possible only if that save started the timer again.
    QVERIFY(timer->remainingTime() > 1200);
    QVERIFY(m_dialog->showSaved());

    // QTimer runs on real time and not on the fixed clock, so the test truly waits here. 3000 ms
    // leaves room for the full 1500 ms, and the count shows that the restart did not leave two
    // timeouts behind.
    QSignalSpy fired(timer, &QTimer::timeout);
    QVERIFY(fired.wait(3000));
    QCOMPARE(fired.count(), 1);
    QVERIFY(!m_dialog->showSaved());
    QCOMPARE(part<SaveStatus>(m_dialog, "saveStatus")->text(), QString());
}

void TestDesktopEventDialog::saveFailureShowsTheError_data() {
    QTest::addColumn<bool>("existing");
    QTest::newRow("create") << false;
    QTest::newRow("update") << true;
}

void TestDesktopEventDialog::saveFailureShowsTheError() {
    QFETCH(bool, existing);
    startListening();
    // Stored in both rows. For a new event it is the bystander that must remain unchanged, and a
    // count of one at the end shows that the failed create left nothing behind.
    const EventModel event = addEvent(QStringLiteral("Birthday"));
    if (existing)
        open(event.startDay(), event.endDay(), event);
    else
        open(QDate(2025, 3, 20), QDate(2025, 3, 20));
    // Switched on after opening, so that the failure hits the save under test.
    m_database->failWrites(true);
    if (existing) {
        chooseColor(QStringLiteral("#90a583"));
    } else {
        QTest::keyClicks(titleField(m_dialog), QStringLiteral("Dentist"));
        m_window->clickCentre(part<QPushButton>(m_dialog, "create"));
    }
    QVERIFY(waitUntil([this] { return !notice().isEmpty(); }));
    QCOMPARE(notice(), QStringLiteral("Error saving event: ") + failureText);
    // After a failure the dialog must be usable again: no longer saving, not claiming "Saved",
    // still open and with the typed title in place, so that the user can try once more.
    QVERIFY(!m_dialog->isSaving());
    QVERIFY(!m_dialog->showSaved());
    QVERIFY(m_route && m_route->isOpen());
    QCOMPARE(titleField(m_dialog)->text(), existing ? event.title : QStringLiteral("Dentist"));
    QCOMPARE(storedEvents().size(), 1);
    QCOMPARE(EventModel::fromDocument(*storedEvent(event.id)), event);
}

void TestDesktopEventDialog::storedColourNameIsKept() {
    startListening();
    EventModel event = addEvent(QStringLiteral("Birthday"));
    // Changed only on the copy given to the dialog; storage still has the hex value. Finding
    // "grape" there at the end therefore proves that the save wrote the name as it was given.
    event.categoryColor = QStringLiteral("grape");
    open(event.startDay(), event.endDay(), event);
    // The chip needs a colour it can paint and shows this blue, while the colour button goes on
    // reporting the name itself.
    QCOMPARE(part<DialogChip>(m_dialog, "daysUntil")->foreground(), QColor(0x21, 0x96, 0xF3));
    QCOMPARE(part<ColorButton>(m_dialog, "color")->selectedColor(), QStringLiteral("grape"));
    // Any change would do to cause a save; the range is used because it leaves the colour alone.
    chooseRange(QDate(2025, 3, 24), QDate(2025, 3, 24));
    QVERIFY(saved(1));
    QCOMPARE(storedEvent(event.id)->data.value("categoryColor").toString(),
             QStringLiteral("grape"));
}

// --- Deleting --------------------------------------------------------------------------

void TestDesktopEventDialog::deleteAsksFirst() {
    startListening();
    const EventModel event = addEvent(QStringLiteral("Birthday"));
    open(event.startDay(), event.endDay(), event);

    // Cancel keeps the event and the dialog.
    m_window->clickCentre(part<QPushButton>(m_dialog, "delete"));
    auto* confirm = qobject_cast<ConfirmDialog*>(m_window->host().top()->content());
    QVERIFY(confirm);
    QVERIFY(TestSupport::namedChild<QPushButton>(confirm, "confirm")->hasFocus());
    QCOMPARE(TestSupport::namedChild<QPushButton>(confirm, "confirm")->text(),
             QStringLiteral("Delete"));
    m_window->clickCentre(TestSupport::namedChild<QPushButton>(confirm, "cancel"));
    // Cancelling takes away just the question, so the dialog's own route must come back to the
    // top.
    QVERIFY(waitUntil([this] { return m_window->host().top() == m_route; }));
    QVERIFY(storedEvent(event.id));

    // Escape on the question answers nothing, which keeps the event too.
    QTest::keyClick(m_dialog, Qt::Key_Backspace);
    // Backspace was sent to the dialog itself and not to the focused title field, so it asks about
    // deleting instead of editing text.
    confirm = qobject_cast<ConfirmDialog*>(m_window->host().top()->content());
    QVERIFY(confirm);
    QTest::keyClick(TestSupport::namedChild<QPushButton>(confirm, "confirm"), Qt::Key_Escape);
    QVERIFY(waitUntil([this] { return m_window->host().top() == m_route; }));
    QVERIFY(titleField(m_dialog)->hasFocus()); // back where it was
    QCOMPARE(m_database->removes(), 0);

    // Enter presses the focused "Delete".
    QTest::keyClick(m_dialog, Qt::Key_Delete);
    confirm = qobject_cast<ConfirmDialog*>(m_window->host().top()->content());
    QVERIFY(confirm);
    QTest::keyClick(TestSupport::namedChild<QPushButton>(confirm, "confirm"), Qt::Key_Return);
    QVERIFY(waitUntil([this] { return !m_route; }));
    QVERIFY(!storedEvent(event.id));
    // Both routes must be gone, the question's and the dialog's, or a leftover one would go on
    // covering the window.
    QVERIFY(m_window->host().routes().isEmpty());
}

void TestDesktopEventDialog::deleteOffersUndo() {
    startListening();
    const EventModel event = addEvent(QStringLiteral("Birthday"));
    // The stored data is kept in its raw form, so that the undo is compared field by field with
    // the document and not just with what the model reads from it.
    const DocumentSnapshot before = *storedEvent(event.id);
    open(event.startDay(), event.endDay(), event);
    QTest::keyClick(m_dialog, Qt::Key_Delete);
    auto* confirm = qobject_cast<ConfirmDialog*>(m_window->host().top()->content());
    QVERIFY(confirm);
    m_window->clickCentre(TestSupport::namedChild<QPushButton>(confirm, "confirm"));
    QVERIFY(waitUntil([this] { return !m_route; }));
    QVERIFY(!storedEvent(event.id));

    QCOMPARE(notice(), QStringLiteral("Event deleted"));
    auto* undo = NoticeQueue::of(&m_window->root())
                     ->current()
                     ->findChild<QPushButton*>(QStringLiteral("NoticeAction"));
    QVERIFY(undo);
    QCOMPARE(undo->text(), QStringLiteral("Undo"));
    m_window->clickCentre(undo);
    QVERIFY(waitUntil([this, &event] { return storedEvent(event.id).has_value(); }));
    QVERIFY(storedEvent(event.id)->data == before.data);
    // Pressing the action also takes the notice away, so the same undo cannot be pressed twice.
    QVERIFY(!NoticeQueue::of(&m_window->root())->current());
    // The live list has it again, under its old id.
    QVERIFY(waitUntil([this, &event] {
        const auto& events = m_stores->events().events();
        return std::any_of(events.begin(), events.end(),
                           [&event](const EventModel& shown) { return shown.id == event.id; });
    }));
}

void TestDesktopEventDialog::deleteFailureShowsTheError() {
    startListening();
    const EventModel event = addEvent(QStringLiteral("Birthday"));
    open(event.startDay(), event.endDay(), event);
    // The failure switch covers removals as well as adds and updates.
    m_database->failWrites(true);
    // Backspace asks the question with Ctrl held down too.
    QTest::keyClick(m_dialog, Qt::Key_Backspace, Qt::ControlModifier);
    auto* confirm = qobject_cast<ConfirmDialog*>(m_window->host().top()->content());
    QVERIFY(confirm);
    m_window->clickCentre(TestSupport::namedChild<QPushButton>(confirm, "confirm"));
    QVERIFY(waitUntil([this] { return !notice().isEmpty(); }));
    QCOMPARE(notice(), QStringLiteral("Error deleting event: ") + failureText);
    QVERIFY(m_route && m_route->isOpen());
    QVERIFY(storedEvent(event.id));
}

// --- Keys and closing ------------------------------------------------------------------

void TestDesktopEventDialog::closingLosesTypedText_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("existing");
    // Two kinds of event times three ways of closing give six rows, named like "new, escape" and
    // "existing, cross".
    for (bool existing : {false, true}) {
        const char* kind = existing ? "existing" : "new";
        for (const char* how : {"escape", "outside", "cross"})
            QTest::addRow("%s, %s", kind, how) << QString::fromLatin1(how) << existing;
    }
}

void TestDesktopEventDialog::closingLosesTypedText() {
    QFETCH(QString, how);
    QFETCH(bool, existing);
    startListening();
    const EventModel event = addEvent(QStringLiteral("Birthday"));
    if (existing)
        open(event.startDay(), event.endDay(), event);
    else
        open(QDate(2025, 3, 20), QDate(2025, 3, 20));
    titleField(m_dialog)->setFocus();
    QTest::keyClicks(titleField(m_dialog), QStringLiteral(" typed"));
    // Attached while the route still exists, since closing can destroy it. The spy keeps its own
    // record, so the signal's argument can still be read afterwards.
    QSignalSpy closed(m_route.get(), &OverlayRoute::closed);
    if (how == "escape")
        QTest::keyClick(titleField(m_dialog), Qt::Key_Escape);
    else if (how == "outside")
        m_window->clickAt(&m_window->root(), QPoint(20, 20));
    else
        m_window->clickCentre(part<DialogCloseButton>(m_dialog, "close"));
    // Counted without waiting: the key or click must close the route at once, and exactly once.
    QCOMPARE(closed.count(), 1);
    QVERIFY(!closed.first().first().isValid()); // closed without a result
    QTest::qWait(0);
    QCOMPARE(m_database->adds() + m_database->updates(), 0);
    QCOMPARE(storedEvents().size(), 1);
    QCOMPARE(EventModel::fromDocument(*storedEvent(event.id)).title, event.title);
}

void TestDesktopEventDialog::enterSavesAndCloses() {
    startListening();
    const EventModel event = addEvent(QStringLiteral("Birthday"));
    open(event.startDay(), event.endDay(), event);
    titleField(m_dialog)->setFocus();
    // Selects the old title so that typing replaces it; otherwise "Wedding" would be added to
    // "Birthday".
    titleField(m_dialog)->selectAll();
    QTest::keyClicks(titleField(m_dialog), QStringLiteral("Wedding"));
    QTest::keyClick(titleField(m_dialog), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(waitUntil([this] { return !m_route; }));
    // Saving and closing on the same key must write the event once, not once for each.
    QCOMPARE(m_database->updates(), 1);
    QCOMPARE(EventModel::fromDocument(*storedEvent(event.id)).title, QStringLiteral("Wedding"));
}

void TestDesktopEventDialog::keypadEnterSavesWithoutClosing() {
    // Qt reports the keypad's key as Key_Enter and the main one as Key_Return, so the two can
    // behave differently: in the test above, Return closes the dialog.
    startListening();
    const EventModel event = addEvent(QStringLiteral("Birthday"));
    open(event.startDay(), event.endDay(), event);
    titleField(m_dialog)->setFocus();
    titleField(m_dialog)->selectAll();
    QTest::keyClicks(titleField(m_dialog), QStringLiteral("Wedding"));
    // The field's completion saves; its submission then meets the save in flight and is
    // dropped, so the dialog stays open.
    QTest::keyClick(titleField(m_dialog), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(saved(1));
    QVERIFY(m_route && m_route->isOpen());
    QVERIFY(m_dialog->showSaved());
    QCOMPARE(EventModel::fromDocument(*storedEvent(event.id)).title, QStringLiteral("Wedding"));
}

void TestDesktopEventDialog::calendarScreenOpensTheDialog() {
    const EventModel event = addEvent(QStringLiteral("Birthday"));
    // startListening is not called in this test. The calendars waited for below have to come from
    // the screen's own listening.
    auto* screen = new CalendarScreen(*m_stores, &m_window->root());
    screen->setGeometry(m_window->root().rect());
    // Qt does not show a child that is added to a window already on screen, so this call is needed
    // before the screen can be used.
    screen->show();
    QVERIFY(waitUntil([this] { return !m_stores->calendars().calendars().isEmpty(); }));
    // The screen creates the dialog itself, so m_dialog is not set here and the top route is asked
    // instead. The result is null when no route is open or when the top one holds something other
    // than an event dialog.
    const auto openDialog = [this] {
        OverlayRoute* top = m_window->host().top();
        return top ? qobject_cast<DesktopEventDialog*>(top->content()) : nullptr;
    };

    // A range picked in the year view (today, by key) opens a new event.
    QTest::keyClick(screen->yearCalendar(), Qt::Key_N);
    QVERIFY(waitUntil([&] { return openDialog() != nullptr; }));
    QVERIFY(openDialog()->isNew());
    QCOMPARE(openDialog()->selectedStartDate(), QDate(2025, 3, 15));
    QCOMPARE(openDialog()->selectedEndDate(), QDate(2025, 3, 15));
    m_window->clickAt(&m_window->root(), QPoint(20, 20)); // outside closes it
    // Waits for the first dialog to go completely, so that the one found next is surely the one
    // opened by the tap.
    QVERIFY(waitUntil([&] { return m_window->host().routes().isEmpty(); }));

    // An event opened from the year view or the Timeline is edited.
    screen->onEventTap(event);
    QVERIFY(openDialog());
    QVERIFY(!openDialog()->isNew());
    QCOMPARE(titleField(openDialog())->text(), event.title);
    QCOMPARE(openDialog()->selectedStartDate(), QDate(2025, 3, 20));
    QCOMPARE(openDialog()->selectedEndDate(), QDate(2025, 3, 22));
}

void TestDesktopEventDialog::tabReachesEveryControl_data() {
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QStringList>("stops"); // from the title field, which has the focus
    const QString tile = QStringLiteral("emojiTile/Choose emoji");
    const QString title = QStringLiteral("eventTitle/Event title");
    const QString close = QStringLiteral("close/Close");
    // The two rows differ in a single stop: "create" for a new event, "delete" in the same place
    // for an existing one.
    QTest::newRow("new") << false << QStringList{"dateRange", "calendar", "color", "create",
                                                 close,       tile,       title};
    QTest::newRow("existing") << true << QStringList{"dateRange", "calendar", "color", "delete",
                                                     close,       tile,       title};
}

void TestDesktopEventDialog::tabReachesEveryControl() {
    QFETCH(bool, existing);
    QFETCH(QStringList, stops);
    startListening();
    if (existing) {
        const EventModel event = addEvent(QStringLiteral("Birthday"));
        open(event.startDay(), event.endDay(), event);
    } else {
        open(QDate(2025, 3, 20), QDate(2025, 3, 20));
    }
    TestSupport::TabWalk tab;
    // The last stop is the title field again, so the seven steps make a full circle and the walk
    // backwards starts from the same place.
    QCOMPARE(tab.walk(int(stops.size())), stops);
    // Going backwards skips the title, where the walk already stands, and reaches it last. For a
    // new event that gives the tile, close, create, color, calendar and dateRange, and then the
    // title, which is appended below.
    QStringList back(stops.rbegin() + 1, stops.rend());
    back << stops.last();
    QCOMPARE(tab.walk(int(stops.size()), Qt::ShiftModifier), back);
    QCOMPARE(tab.withoutRing(), QStringList());
    // Walking through the controls in both directions must not close the dialog by accident.
    QVERIFY(m_route && m_route->isOpen());
}

void TestDesktopEventDialog::existingEventKeepsItsCalendar() {
    // Not the calendar a new event would get: the first one.
    const QString trips = addCalendar(QStringLiteral("Trips"), 9);
    startListening();
    QVERIFY(waitUntil([this] { return m_stores->calendars().calendars().size() == 2; }));
    EventModel event = addEvent(QStringLiteral("Lisbon"));
    // Set on the copy handed to the dialog, while the stored document names no calendar. The
    // dialog must therefore take the calendar from the event it was given and not replace it with
    // "general".
    event.calendarId = trips;
    open(event.startDay(), event.endDay(), event);
    QCOMPARE(m_dialog->selectedCalendarId(), std::optional<QString>(trips));
}

// The class is declared in a source file and not in a header, so its moc output has to be included
// after it; without that the Q_OBJECT parts would have no definition.
QTEST_MAIN(TestDesktopEventDialog)
#include "tst_event_dialog.moc"
