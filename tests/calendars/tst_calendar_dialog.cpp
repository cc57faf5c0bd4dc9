/*
 * Drives the calendar dialog with real clicks and key presses and checks its widgets, the
 * documents it stores, the selected calendars and the notices. Each case runs between init() and
 * cleanup(), which build and tear down a fresh world whose database is wrapped so that writes can
 * be counted, held back or made to fail. open() shows the dialog as an overlay and records the
 * value its route closes with. Saving and deleting finish asynchronously, so the tests wait for
 * that result, a notice or a settled database before they look at the outcome.
 */
#include <tests/support/named_child.h>
#include <tests/support/panels_world.h>
#include <tests/support/tab_walk.h>
#include <tests/support/top_overlay.h>

#include <app/calendars/calendar_dialog.h>
#include <app/calendars/calendar_dialog_parts.h>
#include <app/ui/confirm_dialog.h>
#include <app/ui/emoji/emoji_picker.h>
#include <app/ui/emoji/emoji_picker_dialog.h>
#include <app/ui/icon_button.h>
#include <app/ui/snackbar_helper.h>
#include <app/utils/clock.h>
#include <app/utils/color_mapper.h>
#include <tests/support/controlled_database.h>

#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <algorithm>

using TestSupport::await;
using TestSupport::waitUntil;

namespace {

// The error text of a write refused by failWrites(true). The dialog's notices put their own prefix
// in front of it, and the tests compare the whole message.
const QString failure = QStringLiteral("[database/unavailable] disk is full");

// The colour of the middle of a widget's left end, where a button shows its background.
QRgb backgroundOf(QWidget* widget) {
    // grab() renders the widget itself, so the reading does not depend on what covers the window
    // on screen. The value carries its alpha byte, which is why expected colours are written with
    // a leading 0xFF.
    return widget->grab().toImage().pixel(6, widget->height() / 2);
}

// A part of the dialog, found by its object name.
template <class T> T* part(const QObject* dialog, const char* name) {
    // Gives null when the dialog has no such part, which the tests rely on to show that a new
    // calendar has no delete button.
    return dialog->findChild<T*>(QLatin1String(name));
}

QLabel* titleLabel(const QObject* dialog) {
    return TestSupport::namedChild<QLabel>(dialog, "dialogTitle");
}
QLineEdit* nameField(const QObject* dialog) {
    return TestSupport::namedChild<QLineEdit>(dialog, "calendarName");
}
// Looked up by object name because the text changes with the state: "Create", "Update" or
// "Saving...".
QPushButton* saveButton(const QObject* dialog) {
    return TestSupport::namedChild<QPushButton>(dialog, "save");
}

} // namespace

// The calendar dialog over the real SQLite backend, driven by clicks and keys in a window
// with the overlay layer, as the calendar selector panel opens it.
class TestDesktopCalendarDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every test function and, for those with a table,
    // around every row, so no row sees the documents of another.
    void init();
    void cleanup();

    void newCalendarStartsBlankWithTheCursorInTheName();
    void createWritesTheCalendarAndSelectsIt();
    void editKeepsCreationTimeAndOrder();
    void editWithoutColourChoosesTheFirst();
    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // per row and reads its values with QFETCH.
    void blankNameIsRefused_data();
    void blankNameIsRefused();
    void refusedWithoutSignedInUser();
    void saveWhileSavingIsDropped();
    void saveFailureKeepsTheEntries_data();
    void saveFailureKeepsTheEntries();
    void deleteRemovesEventsAndSelection_data();
    void deleteRemovesEventsAndSelection();
    void deleteOffersUndoOfTheCalendarAndItsEvents();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void deleteFailureKeepsTheSelection();
    void deleteHidesTheCalendarBeforeItsCommit_data();
    void deleteHidesTheCalendarBeforeItsCommit();
    void keys_data();
    void keys();
    void closingDoesNotSave_data();
    void closingDoesNotSave();
    void tabReachesEveryControl_data();
    void tabReachesEveryControl();

private:
    // Shows the dialog and returns it. Without a calendar it creates a new one, with a calendar it
    // edits that one. The pointer must not be used once the dialog has closed; m_dialog can be
    // tested instead.
    DesktopCalendarDialog* open(std::optional<CalendarModel> calendar = {});
    CalendarModel calendarAt(const QString& id);
    std::optional<DocumentSnapshot> storedCalendar(const QString& id);
    ConfirmDialog* confirmation();

    // Wraps the world's real database, and the world works through a plain pointer to it. It
    // therefore has to outlive m_world; being declared first, it is also destroyed last of the
    // two.
    std::unique_ptr<ControlledDatabase> m_database;
    std::unique_ptr<PanelsWorld> m_world;
    // Becomes null by itself when the dialog is destroyed, so a test can check that closing really
    // got rid of it.
    QPointer<DesktopCalendarDialog> m_dialog;
    // Holds the task returned by opening the dialog. The tests do not await it; they learn the
    // result from the route's closed signal.
    std::optional<QCoro::Task<QVariant>> m_opening;
    QPointer<OverlayRoute> m_route;
    // What the route closed with: the new id after a creation, an invalid value after an update or
    // a dismissal.
    QVariant m_result;
    // Kept apart from m_result because an invalid value is a proper result, so the value alone
    // cannot tell whether the dialog has closed.
    bool m_resultArrived = false;
};

void TestDesktopCalendarDialog::init() {
    // A fixed time lets a creation time be compared exactly with Clock::nowMicros().
    TestSupport::fixClock(2025, 3, 5, 10, 30);
    // The world hands its real database to this callback and uses what it returns. m_database is
    // thus filled while the world is still being constructed.
    m_world = std::make_unique<PanelsWorld>([this](DocumentDatabase& real) {
        m_database = std::make_unique<ControlledDatabase>(real);
        return m_database.get();
    });
    QVERIFY(m_world->ready());
    m_world->root().show();
    // Focus and mouse input depend on a window that is really on screen, so no test starts before
    // it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&m_world->root()));
}

void TestDesktopCalendarDialog::cleanup() {
    // The world goes first because it still points at the wrapper in m_database. Qt Test uses one
    // object for all tests, so whatever is not reset here would carry over into the next one.
    m_world.reset();
    m_opening.reset();
    m_database.reset();
    Clock::reset();
}

DesktopCalendarDialog* TestDesktopCalendarDialog::open(std::optional<CalendarModel> calendar) {
    // Cleared before the dialog opens, since the members keep the values of the previous test and
    // a stale flag would end a wait at once.
    m_result = {};
    m_resultArrived = false;
    m_opening.emplace(
        DesktopCalendarDialog::open(&m_world->root(), m_world->stores(), std::move(calendar)));
    // Relies on the call above having put up its overlay before it returned: the topmost route is
    // taken as the dialog's own.
    m_route = m_world->host().top();
    // Connected straight after opening, before any input is sent, so that no close can be missed.
    connect(m_route, &OverlayRoute::closed, this, [this](const QVariant& result) {
        m_result = result;
        m_resultArrived = true;
    });
    m_dialog = qobject_cast<DesktopCalendarDialog*>(m_route->content());
    // Past the first frame, where a new calendar's name field takes the focus.
    QTest::qWait(10);
    return m_dialog;
}

CalendarModel TestDesktopCalendarDialog::calendarAt(const QString& id) {
    // The calendar must already be in the world's list, because the index goes to at() unchecked.
    return m_world->calendars().at(m_world->indexOfCalendar(id));
}

// Reads the stored documents rather than the dialog or the stores, so it shows what was really
// written. Gives nullopt when no document has this id.
std::optional<DocumentSnapshot> TestDesktopCalendarDialog::storedCalendar(const QString& id) {
    for (const DocumentSnapshot& document : m_world->stored(CalendarModel::collection))
        if (document.id == id)
            return document;
    return std::nullopt;
}

// Null both when no overlay is open and when the topmost one is something else. Once the question
// is dismissed the calendar dialog is on top again, and the cast turns that into null.
ConfirmDialog* TestDesktopCalendarDialog::confirmation() {
    OverlayRoute* top = m_world->host().top();
    return top ? qobject_cast<ConfirmDialog*>(top->content()) : nullptr;
}

void TestDesktopCalendarDialog::newCalendarStartsBlankWithTheCursorInTheName() {
    DesktopCalendarDialog* dialog = open();
    // The focus arrives some time after opening, so it is waited for and not just read.
    QVERIFY(waitUntil([&] { return nameField(dialog)->hasFocus(); }));
    QCOMPARE(titleLabel(dialog)->text(), "New Calendar");
    QVERIFY(!dialog->isEditing());
    QCOMPARE(dialog->selectedEmoji(), "📅");
    QCOMPARE(dialog->selectedColor(), "#6f97b8");
    // The dialog and its row of circles each report a colour; both are checked so that they cannot
    // drift apart.
    QCOMPARE(part<CalendarColorChoice>(dialog, "colors")->selectedColor(), "#6f97b8");
    QCOMPARE(part<CalendarColorChoice>(dialog, "colors")->colors(), ColorMapper::offeredColors());
    QVERIFY(nameField(dialog)->text().isEmpty());
    QCOMPARE(nameField(dialog)->placeholderText(), "Calendar name");
    QVERIFY(part<QPushButton>(dialog, "delete") == nullptr);
    QCOMPARE(saveButton(dialog)->text(), "Create");
    // The save button is painted in the chosen colour: 0xFF6F97B8 is "#6f97b8" with full opacity.
    QCOMPARE(backgroundOf(saveButton(dialog)), QRgb(0xFF6F97B8));
    QCOMPARE(dialog->width(), DesktopCalendarDialog::Style::width);
}

void TestDesktopCalendarDialog::createWritesTheCalendarAndSelectsIt() {
    // Gives the selection an entry beforehand, so that the end of the test can tell adding the new
    // calendar from replacing the list.
    m_world->events().setSelectedCalendars({"general"});
    DesktopCalendarDialog* dialog = open();
    // The blanks around the name must not reach the store: "  Work  " is saved as "Work".
    QTest::keyClicks(nameField(dialog), "  Work  ");

    CalendarColorChoice* colors = part<CalendarColorChoice>(dialog, "colors");
    // Circles are counted from 0, so this is the fourth one. The rectangle is in the coordinates
    // of the row of circles, which is the widget passed along with it.
    m_world->clickAt(colors, colors->circleRect(3).center());
    QCOMPARE(dialog->selectedColor(), "#90a583");
    QCOMPARE(colors->selectedColor(), "#90a583");
    // The main button previews the colour with a readable label.
    QCOMPARE(backgroundOf(saveButton(dialog)), QRgb(0xFF90A583));

    m_world->clickCentre(part<EmojiPickerPopup>(dialog, "emoji"));
    QVERIFY(waitUntil([&] { return part<EmojiPickerPopup>(dialog, "emoji")->isOpen(); }));
    // The picker is searched for in the overlay above the button, not among the dialog's own
    // parts. Its signal is emitted directly, so the test does not depend on how the picker lays
    // out its emoji.
    emit TestSupport::namedChild<EmojiPicker>(
        TestSupport::topOverlay<QWidget>(part<EmojiPickerPopup>(dialog, "emoji")), "EmojiPicker")
        ->emojiPicked("✈️");
    QCOMPARE(dialog->selectedEmoji(), "✈️");
    QVERIFY(!part<EmojiPickerPopup>(dialog, "emoji")->isOpen());

    m_world->clickCentre(saveButton(dialog));
    QVERIFY(waitUntil([&] { return m_resultArrived; }));
    // A creation closes with the new id, the only way for the caller to learn which document was
    // made.
    const QString id = m_result.toString();
    QVERIFY(!id.isEmpty());
    QVERIFY(!m_dialog);

    const std::optional<DocumentSnapshot> stored = storedCalendar(id);
    QVERIFY(stored);
    const CalendarModel calendar = CalendarModel::fromMap(stored->data, id);
    QCOMPARE(calendar.ownerId, m_world->user());
    QCOMPARE(calendar.name, "Work");
    QCOMPARE(calendar.emoji, "✈️");
    QCOMPARE(calendar.color, std::optional<QString>("#90a583"));
    QCOMPARE(calendar.order, 0);
    QVERIFY(calendar.createdAt);
    // Holds exactly because the clock stands still between the save and this comparison.
    QCOMPARE(calendar.createdAt->micros, Clock::nowMicros());
    // The new id is appended, and "general" keeps its place in front.
    QCOMPARE(m_world->events().selectedCalendarIds(), QStringList({"general", id}));
    // The list can follow the write with a delay, hence the wait. Index 1 means that one other
    // entry comes before the new calendar.
    QVERIFY(waitUntil([&] { return m_world->indexOfCalendar(id) == 1; }));
}

void TestDesktopCalendarDialog::editKeepsCreationTimeAndOrder() {
    const QString id = m_world->addCalendar("Trips", 5, "#d4a373", "🧳");
    // A copy taken before the edit, against which the untouched fields are compared afterwards.
    const CalendarModel before = calendarAt(id);
    DesktopCalendarDialog* dialog = open(before);
    QCOMPARE(titleLabel(dialog)->text(), "Edit Calendar");
    QCOMPARE(nameField(dialog)->text(), "Trips");
    QCOMPARE(dialog->selectedEmoji(), "🧳");
    QCOMPARE(dialog->selectedColor(), "#d4a373");
    QCOMPARE(saveButton(dialog)->text(), "Update");
    QVERIFY(part<QPushButton>(dialog, "delete") &&
            part<QPushButton>(dialog, "delete")->isVisible());
    // Editing leaves the focus on the dialog, where its keys apply.
    QVERIFY(!nameField(dialog)->hasFocus());
    QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()) || dialog->hasFocus());

    // Selecting the old text makes the typing replace it, so the field ends up with "Travel" and
    // nothing left of "Trips".
    nameField(dialog)->selectAll();
    QTest::keyClicks(nameField(dialog), "Travel");
    m_world->clickAt(part<CalendarColorChoice>(dialog, "colors"),
                     part<CalendarColorChoice>(dialog, "colors")->circleRect(1).center());
    m_world->clickCentre(saveButton(dialog));
    QVERIFY(waitUntil([&] { return m_resultArrived; }));
    // An update closes without a value, unlike a creation, which hands back an id.
    QVERIFY(!m_result.isValid());

    const CalendarModel after = CalendarModel::fromMap(storedCalendar(id)->data, id);
    QCOMPARE(after.name, "Travel");
    QCOMPARE(after.color, std::optional<QString>("#806d8c"));
    QCOMPARE(after.emoji, "🧳");
    QCOMPARE(after.order, 5);
    QCOMPARE(after.createdAt, before.createdAt);
    // The digits below a millisecond must survive the round trip: a time cut to milliseconds would
    // end in 123000 instead of 123456.
    QCOMPARE(after.createdAt->micros, 1700000000123456);
    // Still one document, so the edit replaced the calendar and did not write a second one.
    QCOMPARE(m_world->stored(CalendarModel::collection).size(), 1);
}

// A calendar stored without a colour shows a preselected one, and saving writes it even though the
// user touched nothing.
void TestDesktopCalendarDialog::editWithoutColourChoosesTheFirst() {
    const QString id = m_world->addCalendar("Plain", 1, std::nullopt);
    DesktopCalendarDialog* dialog = open(calendarAt(id));
    QCOMPARE(dialog->selectedColor(), "#6f97b8");
    QCOMPARE(part<CalendarColorChoice>(dialog, "colors")->selectedColor(), "#6f97b8");
    m_world->clickCentre(saveButton(dialog));
    QVERIFY(waitUntil([&] { return m_resultArrived; }));
    QCOMPARE(CalendarModel::fromMap(storedCalendar(id)->data, id).color,
             std::optional<QString>("#6f97b8"));
}

void TestDesktopCalendarDialog::blankNameIsRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks only") << "   ";
}

void TestDesktopCalendarDialog::blankNameIsRefused() {
    QFETCH(QString, name);
    DesktopCalendarDialog* dialog = open();
    QTest::keyClicks(nameField(dialog), name);
    // Takes the focus away from the name. Otherwise the check below that the name has the focus
    // would hold without the dialog doing anything.
    dialog->setFocus();
    m_world->clickCentre(saveButton(dialog));

    QVERIFY(dialog->showNameError());
    QVERIFY(part<QLabel>(dialog, "nameError")->isVisible());
    QCOMPARE(part<QLabel>(dialog, "nameError")->text(), "Please enter a name");
    QVERIFY(nameField(dialog)->hasFocus());
    // Column 0 at half height lies on the field's left border. The check accepts a range of reds
    // instead of one exact value.
    const QRgb border =
        nameField(dialog)->grab().toImage().pixel(0, nameField(dialog)->height() / 2);
    QVERIFY2(qRed(border) > 200 && qGreen(border) < 150, qPrintable(QString::number(border, 16)));
    // Lets pending work finish first, so that a write started late would still be counted below.
    QVERIFY(TestSupport::settle(*m_database));
    QVERIFY(dialog->isOpen());
    QCOMPARE(m_database->writes(), 0);
    QCOMPARE(saveButton(dialog)->text(), "Create");

    // One character is enough to withdraw the error, without another attempt to save. In the
    // "blanks only" row the name is then three blanks and an x.
    QTest::keyClicks(nameField(dialog), "x");
    QVERIFY(!dialog->showNameError());
    QVERIFY(!part<QLabel>(dialog, "nameError")->isVisible());
}

void TestDesktopCalendarDialog::refusedWithoutSignedInUser() {
    DesktopCalendarDialog* dialog = open();
    QTest::keyClicks(nameField(dialog), "Work");
    m_world->backend().signOut();
    // The sign-out reaches the auth store with a delay. Clicking earlier could still find a
    // signed-in user and save.
    QVERIFY(waitUntil([&] { return !m_world->stores().auth().user(); }));

    m_world->clickCentre(saveButton(dialog));
    QCOMPARE(m_world->notice(), "Please sign in to manage calendars");
    // The refusal must leave the dialog usable, with its entries and its button as they were
    // before the click.
    QVERIFY(!dialog->isSaving());
    QCOMPARE(saveButton(dialog)->text(), "Create");
    QVERIFY(dialog->isOpen());
    QCOMPARE(m_database->writes(), 0);
}

void TestDesktopCalendarDialog::saveWhileSavingIsDropped() {
    DesktopCalendarDialog* dialog = open();
    QTest::keyClicks(nameField(dialog), "Work");
    // The write stops at the database, which keeps the dialog in its saving state for as long as
    // the test needs.
    m_database->holdWrites(true);
    m_world->clickCentre(saveButton(dialog));
    // One waiting write proves that the save has got as far as the database, so the clicks and
    // keys below really fall into a running save.
    QVERIFY(waitUntil([&] { return m_database->waiting() == 1; }));
    QCOMPARE(saveButton(dialog)->text(), "Saving...");
    // While saving, the button is grey and no longer shows the chosen colour.
    QCOMPARE(backgroundOf(saveButton(dialog)), QRgb(0xFFE0E0E0));

    // Tries the three ways to save: the button, Ctrl+Enter and Enter in the name field. None of
    // them may start a second write.
    m_world->clickCentre(saveButton(dialog));
    QTest::keyClick(nameField(dialog), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(nameField(dialog), Qt::Key_Return);
    QVERIFY(TestSupport::settle(*m_database));
    QCOMPARE(m_database->writes(), 1);

    m_database->holdWrites(false);
    m_database->release();
    QVERIFY(waitUntil([&] { return m_resultArrived; }));
    // Counted after the first save has completed, so a repeat that had merely been queued would
    // show up as a second calendar.
    QCOMPARE(m_world->stored(CalendarModel::collection).size(), 1);
}

void TestDesktopCalendarDialog::saveFailureKeepsTheEntries_data() {
    QTest::addColumn<bool>("editing");
    QTest::newRow("create") << false;
    QTest::newRow("update") << true;
}

void TestDesktopCalendarDialog::saveFailureKeepsTheEntries() {
    QFETCH(bool, editing);
    std::optional<CalendarModel> calendar;
    if (editing)
        calendar = calendarAt(m_world->addCalendar("Work", 0, "#6f97b8"));
    DesktopCalendarDialog* dialog = open(calendar);
    // Empties the field for both rows: it holds "Work" when editing and is already empty for a new
    // calendar.
    nameField(dialog)->setText(QString());
    QTest::keyClicks(nameField(dialog), "Renamed");
    // Switched on just before the click, when the calendar to edit is already in place.
    m_database->failWrites(true);
    m_world->clickCentre(saveButton(dialog));

    // The notice is the sign that the failure has come back to the dialog, so the state checked
    // below is the one after the attempt.
    QVERIFY(waitUntil([&] { return !m_world->notice().isEmpty(); }));
    QCOMPARE(m_world->notice(), "Error saving calendar: " + failure);
    QVERIFY(dialog->isOpen());
    QVERIFY(!dialog->isSaving());
    QCOMPARE(saveButton(dialog)->text(), editing ? "Update" : "Create");
    QCOMPARE(nameField(dialog)->text(), "Renamed");

    // The button works again.
    m_database->failWrites(false);
    m_world->clickCentre(saveButton(dialog));
    QVERIFY(waitUntil([&] { return m_resultArrived; }));
    // One document in both rows: the failed creation left nothing behind, and the update went to
    // the existing calendar.
    QCOMPARE(m_world->stored(CalendarModel::collection).size(), 1);
    QCOMPARE(m_world->stored(CalendarModel::collection).first().data.value("name").toString(),
             "Renamed");
}

void TestDesktopCalendarDialog::deleteRemovesEventsAndSelection_data() {
    QTest::addColumn<bool>("selectionRecorded");
    QTest::newRow("selection recorded") << true;
    QTest::newRow("no selection recorded yet") << false;
}

void TestDesktopCalendarDialog::deleteRemovesEventsAndSelection() {
    QFETCH(bool, selectionRecorded);
    const QString work = m_world->addCalendar("Work", 0);
    const QString home = m_world->addCalendar("Home", 1);
    const QDate day(2025, 3, 10);
    // Two events of Work, one on a single day and one from 10 to 12 March, have to go with it.
    // Dinner belongs to Home and has to stay.
    m_world->addEvent("Standup", work, day, day);
    m_world->addEvent("Review", work, day, day.addDays(2));
    const QString dinner = m_world->addEvent("Dinner", home, day, day);
    if (selectionRecorded)
        m_world->events().setSelectedCalendars({"general", work, home});

    DesktopCalendarDialog* dialog = open(calendarAt(work));
    m_world->clickCentre(part<QPushButton>(dialog, "delete"));
    QVERIFY(waitUntil([&] { return confirmation() != nullptr; }));
    ConfirmDialog* ask = confirmation();
    QCOMPARE(TestSupport::namedChild<QPushButton>(ask, "cancel")->text(), "Cancel");
    QCOMPARE(TestSupport::namedChild<QPushButton>(ask, "confirm")->text(), "Delete");
    // The count is checked before the labels are indexed; the first is the title, the second the
    // message.
    QVERIFY(ask->findChildren<QLabel*>().size() == 2);
    QCOMPARE(ask->findChildren<QLabel*>()[0]->text(), "Delete Calendar");
    QCOMPARE(ask->findChildren<QLabel*>()[1]->text(),
             "This will also delete all events in this calendar.");
    m_world->clickCentre(TestSupport::namedChild<QPushButton>(ask, "confirm"));

    QVERIFY(waitUntil([&] { return m_resultArrived; }));
    QVERIFY(!storedCalendar(work));
    QVERIFY(storedCalendar(home));
    const QList<DocumentSnapshot> events = m_world->stored(EventModel::collection);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().id, dinner);
    // With a recorded selection only Work drops out and the others keep their order. Without one
    // the list stays empty.
    QCOMPARE(m_world->events().selectedCalendarIds(),
             selectionRecorded ? QStringList({"general", home}) : QStringList());
    // The selection is recorded now, even when it is empty: a first-selection call is ignored.
    m_world->events().initializeCalendarSelection({"general"});
    QCOMPARE(m_world->events().selectedCalendarIds(),
             selectionRecorded ? QStringList({"general", home}) : QStringList());
}

void TestDesktopCalendarDialog::deleteOffersUndoOfTheCalendarAndItsEvents() {
    const QString work = m_world->addCalendar("Work", 0);
    const QString home = m_world->addCalendar("Home", 1);
    const QDate day(2025, 3, 10);
    m_world->addEvent("Standup", work, day, day);
    m_world->addEvent("Review", work, day, day.addDays(2));
    m_world->addEvent("Dinner", home, day, day);
    m_world->events().setSelectedCalendars({"general", work, home});
    // Maps "collection/id" to the document's data. The map is sorted by key, so two snapshots
    // compare equal whatever order the store returns the documents in.
    const auto everything = [this] {
        QMap<QString, ValueMap> stored;
        for (const QString& collection : {CalendarModel::collection, EventModel::collection})
            for (const DocumentSnapshot& document : m_world->stored(collection))
                stored.insert(collection + "/" + document.id, document.data);
        return stored;
    };
    const QMap<QString, ValueMap> before = everything();

    DesktopCalendarDialog* dialog = open(calendarAt(work));
    m_world->clickCentre(part<QPushButton>(dialog, "delete"));
    QVERIFY(waitUntil([&] { return confirmation() != nullptr; }));
    m_world->clickCentre(TestSupport::namedChild<QPushButton>(confirmation(), "confirm"));
    QVERIFY(waitUntil([&] { return m_resultArrived; }));
    // Three documents are gone, Work and its two events: of the five that were added, Home and
    // Dinner remain.
    QCOMPARE(everything().size(), before.size() - 3);

    NoticeQueue* notices = NoticeQueue::of(&m_world->root());
    QCOMPARE(notices->currentMessage(), QStringLiteral("Calendar deleted"));
    auto* undo = notices->current()->findChild<QPushButton*>(QStringLiteral("NoticeAction"));
    QVERIFY(undo);
    m_world->clickCentre(undo);
    // The number of documents only tells when the undo has written everything; the ids and the
    // contents are compared below.
    QVERIFY(waitUntil([&] { return everything().size() == before.size(); }));
    const QMap<QString, ValueMap> after = everything();
    QCOMPARE(after.keys(), before.keys());
    for (const QString& key : before.keys())
        QVERIFY2(after.value(key) == before.value(key), qPrintable(key));
    // Shown again, as it was before: the undo selects it once its write has come back, which
    // may be a turn after the documents are readable.
    QVERIFY(waitUntil([&] { return m_world->events().selectedCalendarIds().contains(work); }));
    QVERIFY(waitUntil([&] { return m_world->indexOfCalendar(work) >= 0; }));
}

void TestDesktopCalendarDialog::deleteAsksFirst_data() {
    // Either the object name of a button or a word for another way to answer, which
    // deleteAsksFirst() turns into input.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Cancel") << "cancel" << false;
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("click outside") << "outside" << false;
    QTest::newRow("Enter picks Delete") << "enter" << true;
}

void TestDesktopCalendarDialog::deleteAsksFirst() {
    QFETCH(QString, answer);
    QFETCH(bool, deleted);
    const QString work = m_world->addCalendar("Work", 0);
    DesktopCalendarDialog* dialog = open(calendarAt(work));
    m_world->clickCentre(part<QPushButton>(dialog, "delete"));
    QVERIFY(waitUntil([&] { return confirmation() != nullptr; }));
    ConfirmDialog* ask = confirmation();
    // The focus starts on the confirm button, and the Escape and Enter rows below send their key
    // to whichever widget has it.
    QVERIFY(TestSupport::namedChild<QPushButton>(ask, "confirm")->hasFocus());
    // The point (5, 5) used for "outside" is close to the window's corner, away from the box in
    // the middle.
    if (answer == "cancel")
        m_world->clickCentre(TestSupport::namedChild<QPushButton>(ask, "cancel"));
    else if (answer == "escape")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else if (answer == "outside")
        m_world->clickAt(&m_world->root(), QPoint(5, 5));
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    QVERIFY(waitUntil([&] { return confirmation() == nullptr; }));
    if (deleted) {
        QVERIFY(waitUntil([&] { return m_resultArrived; }));
        QVERIFY(!storedCalendar(work));
        return;
    }
    // After a refusal there is no result to wait for, so the database is left to settle before the
    // checks that nothing happened.
    QVERIFY(TestSupport::settle(*m_database));
    QVERIFY(dialog->isOpen());
    QVERIFY(storedCalendar(work));
    // Adding Work at the start does not count as a write here, so 0 means that the dialog itself
    // wrote nothing.
    QCOMPARE(m_database->writes(), 0);
}

void TestDesktopCalendarDialog::deleteFailureKeepsTheSelection() {
    const QString work = m_world->addCalendar("Work", 0);
    m_world->events().setSelectedCalendars({"general", work});
    DesktopCalendarDialog* dialog = open(calendarAt(work));
    m_database->failWrites(true);
    m_world->clickCentre(part<QPushButton>(dialog, "delete"));
    QVERIFY(waitUntil([&] { return confirmation() != nullptr; }));
    m_world->clickCentre(TestSupport::namedChild<QPushButton>(confirmation(), "confirm"));

    QVERIFY(waitUntil([&] { return !m_world->notice().isEmpty(); }));
    QCOMPARE(m_world->notice(), "Error deleting calendar: " + failure);
    QVERIFY(dialog->isOpen());
    // Compared right after the notice, so the selection has to be whole again by the time the user
    // reads of the failure.
    QCOMPARE(m_world->events().selectedCalendarIds(), QStringList({"general", work}));
    QVERIFY(storedCalendar(work));
}

void TestDesktopCalendarDialog::deleteHidesTheCalendarBeforeItsCommit_data() {
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("hideHomeMeanwhile");
    QTest::newRow("deleted") << false << false;
    QTest::newRow("deletion fails") << true << false;
    QTest::newRow("deletion fails after Home was hidden meanwhile") << true << true;
}

// Stops a deletion between its confirmation and its commit. Work must vanish from the selection at
// once, stay hidden if the commit succeeds, and return to its place if it fails, without undoing
// what the user changed in between.
void TestDesktopCalendarDialog::deleteHidesTheCalendarBeforeItsCommit() {
    QFETCH(bool, fails);
    QFETCH(bool, hideHomeMeanwhile);
    const QString work = m_world->addCalendar("Work", 0);
    const QString home = m_world->addCalendar("Home", 1);
    const QDate day(2025, 3, 10);
    m_world->addEvent("Standup", work, day, day);
    const auto holdsWorkEvent = [&] {
        const QList<EventModel>& held = m_world->events().events();
        return std::any_of(held.begin(), held.end(),
                           [&](const EventModel& event) { return event.calendarId == work; });
    };
    // The events store loads with a delay. It must hold the event before the deletion starts, or
    // the later check that it still holds it would mean nothing.
    QVERIFY(waitUntil(holdsWorkEvent));
    // Work in the middle: a failed deletion puts it back at its place.
    m_world->events().setSelectedCalendars({"general", work, home});
    DesktopCalendarDialog* dialog = open(calendarAt(work));
    // Set before the question is confirmed, so that the deletion cannot slip through before the
    // state in between is checked.
    m_database->holdWrites(true);
    m_world->clickCentre(part<QPushButton>(dialog, "delete"));
    QVERIFY(waitUntil([&] { return confirmation() != nullptr; }));
    m_world->clickCentre(TestSupport::namedChild<QPushButton>(confirmation(), "confirm"));

    // Hidden while the deletion is still held: the calendar and its event are stored and
    // held by the events store, but no longer shown.
    QVERIFY(waitUntil([&] { return m_database->waiting() == 1; }));
    QCOMPARE(m_world->events().selectedCalendarIds(), QStringList({"general", home}));
    QVERIFY(storedCalendar(work));
    QVERIFY(holdsWorkEvent());

    // Changes the selection while Work is hidden. Bringing back a saved copy of the old list would
    // show Home again, so a failed deletion may put back nothing but Work.
    if (hideHomeMeanwhile)
        m_world->events().toggleCalendarSelection(home);
    // The outcome is decided while the write is still held, and the release then lets it succeed
    // or fail.
    m_database->failWrites(fails);
    m_database->release();
    if (!fails) {
        QVERIFY(waitUntil([&] { return m_resultArrived; }));
        QVERIFY(!storedCalendar(work));
        QCOMPARE(m_world->events().selectedCalendarIds(), QStringList({"general", home}));
        return;
    }
    QVERIFY(waitUntil([&] { return !m_world->notice().isEmpty(); }));
    QCOMPARE(m_world->notice(), "Error deleting calendar: " + failure);
    QVERIFY(dialog->isOpen());
    QVERIFY(storedCalendar(work));
    // The selection starts as general, work, home and becomes general, home on confirming. If the
    // deletion fails, Work goes back between the two. With Home hidden meanwhile the list is just
    // general, and it ends as general, work.
    QCOMPARE(m_world->events().selectedCalendarIds(), hideHomeMeanwhile
                                                          ? QStringList({"general", work})
                                                          : QStringList({"general", work, home}));
}

void TestDesktopCalendarDialog::keys_data() {
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("inNameField");
    // Keys and modifiers are stored as int, and the rows cast to it, because Qt Test requires each
    // value to have exactly the type of its column.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // "saved" and "closed" mean that the dialog has gone, with and without a write; "asks" that
    // the delete question is up; "open" that nothing changed; "edited" that the name lost its last
    // character.
    QTest::addColumn<QString>("outcome");

    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, meta = Qt::MetaModifier;
    QTest::newRow("plain Enter on the dialog does nothing")
        << false << false << int(Qt::Key_Return) << none << "open";
    QTest::newRow("Ctrl+Enter saves") << false << false << int(Qt::Key_Return) << ctrl << "saved";
    QTest::newRow("Meta+Enter saves") << true << false << int(Qt::Key_Return) << meta << "saved";
    QTest::newRow("Ctrl+keypad Enter saves")
        << false << true << int(Qt::Key_Enter) << ctrl << "saved";
    QTest::newRow("Enter in the name field saves")
        << false << true << int(Qt::Key_Return) << none << "saved";
    QTest::newRow("Escape closes") << true << false << int(Qt::Key_Escape) << none << "closed";
    QTest::newRow("Escape in the name field closes")
        << false << true << int(Qt::Key_Escape) << none << "closed";
    QTest::newRow("Backspace on the dialog asks to delete")
        << true << false << int(Qt::Key_Backspace) << none << "asks";
    QTest::newRow("Delete on the dialog asks to delete")
        << true << false << int(Qt::Key_Delete) << none << "asks";
    QTest::newRow("Ctrl+Backspace on the dialog asks to delete")
        << true << false << int(Qt::Key_Backspace) << ctrl << "asks";
    QTest::newRow("Backspace in the name field edits the name")
        << true << true << int(Qt::Key_Backspace) << none << "edited";
    QTest::newRow("Backspace on a new calendar does nothing")
        << false << false << int(Qt::Key_Backspace) << none << "open";
}

void TestDesktopCalendarDialog::keys() {
    QFETCH(bool, editing);
    QFETCH(bool, inNameField);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, outcome);
    std::optional<CalendarModel> calendar;
    if (editing)
        calendar = calendarAt(m_world->addCalendar("Work", 0));
    DesktopCalendarDialog* dialog = open(calendar);
    // A new calendar gets a name first. With a blank one a save would be refused, and a row
    // expecting "open" could pass for the wrong reason.
    if (!editing)
        QTest::keyClicks(nameField(dialog), "Home");
    if (inNameField)
        nameField(dialog)->setFocus();
    else
        dialog->setFocus();
    // The key goes to the focused widget, so the focus must have arrived before it is sent. The
    // casts give both branches of the conditional the common type QWidget*.
    QVERIFY(waitUntil([&] {
        return QApplication::focusWidget() == (inNameField
                                                   ? static_cast<QWidget*>(nameField(dialog))
                                                   : static_cast<QWidget*>(dialog));
    }));
    const QString nameBefore = nameField(dialog)->text();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(TestSupport::settle(*m_database));

    if (outcome == "saved") {
        QVERIFY(waitUntil([&] { return m_resultArrived; }));
        QCOMPARE(m_database->writes(), 1);
    } else if (outcome == "closed") {
        // Not waited for, unlike a save: closing needs no write, so the result must be there once
        // the database has settled.
        QVERIFY(m_resultArrived);
        QCOMPARE(m_database->writes(), 0);
    } else if (outcome == "asks") {
        QVERIFY(confirmation() != nullptr);
        QVERIFY(dialog->isOpen());
    } else {
        QVERIFY(dialog->isOpen());
        QVERIFY(confirmation() == nullptr);
        QCOMPARE(m_database->writes(), 0);
        // Backspace in the field removes one character, "Work" becoming "Wor". In the "open" rows
        // the name must be unchanged.
        QCOMPARE(nameField(dialog)->text(),
                 outcome == "edited" ? nameBefore.chopped(1) : nameBefore);
    }
}

void TestDesktopCalendarDialog::closingDoesNotSave_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("close button") << "close";
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("click outside") << "outside";
}

void TestDesktopCalendarDialog::closingDoesNotSave() {
    QFETCH(QString, how);
    DesktopCalendarDialog* dialog = open();
    // Something worth saving is typed first, so that closing with a valid name is shown to discard
    // it.
    QTest::keyClicks(nameField(dialog), "Unsaved");
    if (how == "close")
        m_world->clickCentre(part<IconButton>(dialog, "close"));
    else if (how == "cancel")
        m_world->clickCentre(part<QPushButton>(dialog, "cancel"));
    else
        m_world->clickAt(&m_world->root(), QPoint(5, 5));
    QVERIFY(waitUntil([&] { return m_resultArrived; }));
    // A dismissal and an update both close with an invalid value, so the counts below are what
    // shows that nothing was saved.
    QVERIFY(!m_result.isValid());
    QVERIFY(TestSupport::settle(*m_database));
    QCOMPARE(m_database->writes(), 0);
    QVERIFY(m_world->stored(CalendarModel::collection).isEmpty());
}

void TestDesktopCalendarDialog::tabReachesEveryControl_data() {
    // A stop is written as the control's object name, followed for some controls by a slash and a
    // label that tells them apart, as with the colour circles that all start with "colors/".
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QStringList>("stops"); // from where the focus is when it opens
    QStringList colors;
    for (const QString& color : ColorMapper::offeredColors())
        colors << QStringLiteral("colors/") + ColorMapper::nameOf(color);
    const QString tile = QStringLiteral("emojiTile/Choose emoji");
    const QString name = QStringLiteral("calendarName/Calendar name");
    const QString close = QStringLiteral("close/Close");
    // The focus starts in the name, so the first Tab goes to the first colour and the walk comes
    // round to the name last. When editing it starts on the dialog itself, and the emoji tile
    // comes first.
    QTest::newRow("new, from the name")
        << false << colors + QStringList{"cancel", "save", close, tile, name};
    QTest::newRow("edit, from the dialog")
        << true
        << QStringList{tile, name} + colors + QStringList{"delete", "cancel", "save", close};
}

void TestDesktopCalendarDialog::tabReachesEveryControl() {
    QFETCH(bool, editing);
    QFETCH(QStringList, stops);
    std::optional<CalendarModel> calendar;
    if (editing)
        calendar = calendarAt(m_world->addCalendar("Trips", 5, "#d4a373", "🧳"));
    DesktopCalendarDialog* dialog = open(calendar);
    // Either the dialog or something inside it must have the focus, or the first Tab would start
    // from somewhere else.
    QVERIFY(waitUntil(
        [&] { return dialog->isAncestorOf(QApplication::focusWidget()) || dialog->hasFocus(); }));

    TestSupport::TabWalk tab;
    QCOMPARE(tab.walk(int(stops.size())), stops);
    // Back from the last stop: the same stops the other way round.
    QStringList back(stops.rbegin() + 1, stops.rend());
    // The last stop is left out of the way back because the focus is already on it: stops A, B, C
    // give B, A.
    QCOMPARE(tab.walk(int(back.size()), Qt::ShiftModifier), back);
    QCOMPARE(tab.withoutRing(), QStringList());

    // Space on a focused circle chooses its colour.
    const QString third = ColorMapper::offeredColors().at(2);
    const QString thirdStop = QStringLiteral("colors/") + ColorMapper::nameOf(third);
    // The step is taken in the condition, so the body is empty. The walk back ended on the first
    // stop, so a new calendar needs two Tabs to the third colour and an edited one four, past the
    // name and two circles. The bound ends the loop after one round if the colour is not found,
    // and the comparison below then fails.
    for (int i = 0; i < stops.size() && !tab.walk(1).contains(thirdStop); ++i) {
    }
    QCOMPARE(TestSupport::TabWalk::nameOf(QApplication::focusWidget()), thirdStop);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(dialog->selectedColor(), third);
    // Space must choose the colour without also closing the dialog. The pointer is tested first,
    // as it is null once the route is destroyed.
    QVERIFY(m_route && m_route->isOpen());
}

// Supplies main() and runs the private slots. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestDesktopCalendarDialog)
#include "tst_calendar_dialog.moc"
