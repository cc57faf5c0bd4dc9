/*
 * Drives a calendar selector panel with simulated clicks, hovers and keys, then reads back its row
 * inputs, the selected calendar ids and the topmost overlay. Each test gets a fresh world from
 * init, adds calendars to it, builds the panel with showPanel or newPanel, and waits for the
 * stores to catch up before comparing. The helpers look rows and overlays up again on each call,
 * so a wait can poll them while the panel changes. Calendars added before the panel exists take
 * part in its first selection, so the order of setup matters.
 */
#include <tests/support/named_child.h>
#include <tests/support/panels_world.h>

#include <app/account/account_header.h>
#include <app/account/settings_dialog.h>
#include <app/account/user_header_menu.h>
#include <app/account/user_menu.h>
#include <app/calendars/calendar_dialog.h>
#include <app/calendars/calendar_selector_panel.h>
#include <app/calendars/hoverable_calendar_item.h>
#include <app/ui/alert_card.h>
#include <app/ui/icon_button.h>

#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using TestSupport::waitUntil;

namespace {

// Keeps the order of the given rows, so one comparison checks both which calendars are present and
// how they are sorted.
QStringList namesOf(const QList<HoverableCalendarItem*>& rows) {
    QStringList names;
    for (const HoverableCalendarItem* row : rows)
        names.append(row->inputs().name);
    return names;
}

// The tests index this list, so it relies on findChildren returning the buttons in child order: 0
// is "Cancel" and 1 is "Sign Out".
QList<QPushButton*> actionsOf(QWidget* alert) {
    return alert->findChildren<QPushButton*>();
}

// Delivers the enter event straight to the widget, so hovering does not depend on where the real
// mouse pointer is.
void hover(QWidget* widget) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(widget, &enter);
}

} // namespace

// The calendar selector panel over the real backend: its rows and badges, the first
// selection, "Show All", the calendar dialog it opens and the sign-out confirmation.
class TestCalendarSelectorPanel : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs init and cleanup around every test function and around each data row, so the
    // three signOutAsksFirst rows do not share a world.
    void init();
    void cleanup();

    void firstSelectionShowsEveryCalendarAfterTheFrame();
    void showAllAppearsWithTheFourthCalendarAndToggles();
    void showAllIsTickedWhenTheCountsMatch();
    void rowsCarryBadgesColoursAndPencils();
    void tapTogglesAndPencilEdits();
    void createdCalendarJoinsThePanelAndTheSelection();
    // QtTest pairs this with signOutAsksFirst through the _data suffix; renaming one without the
    // other would leave the test without its rows.
    void signOutAsksFirst_data();
    void signOutAsksFirst();
    void userHeaderOpensSettingsAndSignOut();

private:
    void showPanel();
    HoverableCalendarItem* row(const QString& name);
    // The calendars' rows, top to bottom; a removed row hides before it goes.
    QList<HoverableCalendarItem*> calendarRows() const;
    HoverableCalendarItem* showAllRow() const {
        return TestSupport::namedChild<HoverableCalendarItem>(m_panel, "ShowAllRow");
    }
    AlertCard* alert();
    DesktopCalendarDialog* dialog();
    CalendarSelectorPanel* newPanel();

    std::unique_ptr<PanelsWorld> m_world;

    // Both pointers are assigned when a test builds its panel, and cleanup leaves them as they
    // are. Read them only after showPanel or newPanel has run in the current test.
    CalendarSelectorPanel* m_panel = nullptr;
    AccountHeader* m_header = nullptr;
};

void TestCalendarSelectorPanel::init() {
    // A failed check here makes QtTest skip the test function, so the tests can rely on a ready
    // world.
    m_world = std::make_unique<PanelsWorld>();
    QVERIFY(m_world->ready());
}

void TestCalendarSelectorPanel::cleanup() {
    m_world.reset();
}

// The panel as the calendar screen builds it, with the user header on top.
CalendarSelectorPanel* TestCalendarSelectorPanel::newPanel() {
    m_header = new AccountHeader(m_world->stores());
    return new CalendarSelectorPanel(m_world->stores(), m_header);
}

// Waits for the window to be exposed because the tests go on to check isVisible and send clicks.
// Calendars meant to be there from the start must be added before this call.
void TestCalendarSelectorPanel::showPanel() {
    m_panel = m_world->place(newPanel(), QRect(0, 0, CalendarSelectorPanel::Style::width, 760));
    QVERIFY(QTest::qWaitForWindowExposed(&m_world->root()));
}

QList<HoverableCalendarItem*> TestCalendarSelectorPanel::calendarRows() const {
    QList<HoverableCalendarItem*> rows =
        m_panel->findChildren<HoverableCalendarItem*>("CalendarRow");
    // isHidden is true only for a widget that was itself hidden, not for one whose parent is not
    // shown yet, so this drops removed rows without depending on the window's state.
    rows.removeIf([](const HoverableCalendarItem* row) { return row->isHidden(); });
    return rows;
}

// Returns the first match from the top, or null if there is none. With two calendars named
// "Primary" that is the upper one. Tests waiting for a new row check for null before reading its
// inputs.
HoverableCalendarItem* TestCalendarSelectorPanel::row(const QString& name) {
    for (HoverableCalendarItem* item : calendarRows())
        if (item->inputs().name == name)
            return item;
    return nullptr;
}

// Looks only at the topmost overlay, so null means either that nothing is open or that something
// other than an alert is on top.
AlertCard* TestCalendarSelectorPanel::alert() {
    OverlayRoute* top = m_world->host().top();
    return top ? qobject_cast<AlertCard*>(top->content()) : nullptr;
}

DesktopCalendarDialog* TestCalendarSelectorPanel::dialog() {
    OverlayRoute* top = m_world->host().top();
    return top ? qobject_cast<DesktopCalendarDialog*>(top->content()) : nullptr;
}

// Uses newPanel and place separately instead of showPanel, so the selection can be inspected
// between construction and display.
void TestCalendarSelectorPanel::firstSelectionShowsEveryCalendarAfterTheFrame() {
    const QString work = m_world->addCalendar("Work", 0);
    const QString travel = m_world->addCalendar("Travel", 1);
    m_panel = newPanel();
    // Decided while building, done only after the frame.
    QVERIFY(m_world->events().selectedCalendarIds().isEmpty());
    m_panel = m_world->place(m_panel, QRect(0, 0, 220, 760));
    QVERIFY(waitUntil([&] { return !m_world->events().selectedCalendarIds().isEmpty(); }));
    // The built-in calendar has the id "general" but is shown as "Primary", which is why the ids
    // and the row names below differ in their first entry.
    QCOMPARE(m_world->events().selectedCalendarIds(), QStringList({"general", work, travel}));
    QVERIFY(waitUntil([&] { return row("Travel") && row("Travel")->inputs().isSelected; }));
    QCOMPARE(namesOf(calendarRows()), QStringList({"Primary", "Work", "Travel"}));

    // Once chosen, the selection stays the user's: a calendar arriving later is not added.
    m_world->addCalendar("Home", 2);
    QVERIFY(waitUntil([&] { return row("Home") != nullptr; }));
    // The row's arrival does not prove that no selection change follows, so the database is
    // settled before checking that the selection stayed the same.
    QVERIFY(TestSupport::settle(m_world->backend().database()));
    QCOMPARE(m_world->events().selectedCalendarIds(), QStringList({"general", work, travel}));
    QVERIFY(!row("Home")->inputs().isSelected);
}

void TestCalendarSelectorPanel::showAllAppearsWithTheFourthCalendarAndToggles() {
    const QString work = m_world->addCalendar("Work", 0);
    const QString travel = m_world->addCalendar("Travel", 1);
    showPanel();
    QVERIFY(waitUntil([&] { return m_world->events().selectedCalendarIds().size() == 3; }));
    // Three calendars exist here, the built-in one plus Work and Travel, and that is still too few
    // for the "Show All" row.
    QVERIFY(!showAllRow()->isVisible());

    const QString home = m_world->addCalendar("Home", 2);
    QVERIFY(waitUntil([&] { return showAllRow()->isVisible(); }));
    const HoverableCalendarItem::Inputs& showAll = showAllRow()->inputs();
    QCOMPARE(showAll.name, "Show All");
    QCOMPARE(showAll.emoji, "📋");
    QCOMPARE(showAll.shortcutLabel, std::optional<QString>("1"));
    QCOMPARE(showAll.color, QColor(0xFF9E9E9E));
    QVERIFY(!showAll.onEdit);
    QVERIFY(!showAll.isSelected); // three of four shown

    // From three of four selected, the first tap completes the selection instead of clearing it;
    // the second tap, with all four selected, empties it.
    m_world->clickCentre(showAllRow());
    QVERIFY(waitUntil([&] { return showAllRow()->inputs().isSelected; }));
    QCOMPARE(m_world->events().selectedCalendarIds(), QStringList({"general", work, travel, home}));

    m_world->clickCentre(showAllRow());
    QVERIFY(waitUntil([&] { return !showAllRow()->inputs().isSelected; }));
    QVERIFY(m_world->events().selectedCalendarIds().isEmpty());
    for (HoverableCalendarItem* item : calendarRows())
        QVERIFY(!item->inputs().isSelected);
}

void TestCalendarSelectorPanel::showAllIsTickedWhenTheCountsMatch() {
    const QString work = m_world->addCalendar("Work", 0);
    const QString travel = m_world->addCalendar("Travel", 1);
    m_world->addCalendar("Home", 2);
    // The tick compares counts, not ids: four ids are selected, one of them matching no calendar,
    // and four calendars exist, so 4 equals 4 although Home is not selected. Setting the selection
    // before the panel is built also keeps the automatic first selection from replacing it.
    m_world->events().setSelectedCalendars({"general", work, travel, "gone"});
    showPanel();
    QVERIFY(showAllRow()->isVisible());
    QVERIFY(showAllRow()->inputs().isSelected);
    QVERIFY(!row("Home")->inputs().isSelected);
    // Ticked, so a tap hides everything.
    m_world->clickCentre(showAllRow());
    QVERIFY(waitUntil([&] { return m_world->events().selectedCalendarIds().isEmpty(); }));
}

void TestCalendarSelectorPanel::rowsCarryBadgesColoursAndPencils() {
    // Nine names plus the built-in calendar give ten rows, enough to run past the last badge. The
    // second "Primary" tests the name rule on a calendar that is not the built-in one.
    const QStringList names = {"Work",   "Travel", "Home",    "Gym",     "Books",
                               "Garden", "Music",  "Primary", "Holidays"};
    // Index 2, Home, gets no colour and so must fall back to the default one.
    for (int i = 0; i < names.size(); ++i)
        m_world->addCalendar(names[i], i, i == 2 ? std::optional<QString>() : "Grape");
    showPanel();
    // calendarRows returns by value; binding the result to a const reference keeps the list alive
    // until the end of the function.
    const QList<HoverableCalendarItem*>& rows = calendarRows();
    QCOMPARE(rows.size(), 10);
    QCOMPARE(namesOf(rows), QStringList{"Primary"} + names);
    for (int i = 0; i < rows.size(); ++i) {
        const HoverableCalendarItem::Inputs& inputs = rows[i]->inputs();
        // "Show All" holds badge 1, so calendar rows start at 2: row 0 shows "2", row 7 shows "9",
        // and rows 8 and 9 have none.
        QCOMPARE(inputs.shortcutLabel,
                 i < 8 ? std::optional<QString>(QString::number(i + 2)) : std::nullopt);
        // The built-in calendar and any calendar named exactly "Primary" cannot be edited.
        QCOMPARE(bool(inputs.onEdit), inputs.name != "Primary");
        // Tests the index, not the name, for the built-in row: the added "Primary" in row 8 has no
        // pencil either, yet keeps its own colour.
        const bool colourless = i == 0 || inputs.name == "Home";
        QCOMPARE(inputs.color, QColor(colourless ? 0xFF2196F3 : 0xFF806D8C));
    }

    // The pencil shows only while hovered, and never on a row without an edit.
    HoverableCalendarItem* work = row("Work");
    // Grabbed before the hover so that the two images can be compared; any difference counts as
    // the hover being drawn.
    const QImage before = work->grab().toImage();
    hover(work);
    QVERIFY(work->isHovered());
    QVERIFY(work->grab().toImage() != before);
    HoverableCalendarItem* primary = rows.first();
    hover(primary);
    const QImage hoveredPrimary = primary->grab().toImage();
    const QRect slot = primary->pencilRect();
    // QRect's bottom and right are inclusive, hence <=. Every pixel of the slot must be light,
    // above 200 on the 0 to 255 grey scale, so a dark pencil stroke would fail the check.
    for (int y = slot.top(); y <= slot.bottom(); ++y)
        for (int x = slot.left(); x <= slot.right(); ++x)
            QVERIFY(qGray(hoveredPrimary.pixel(x, y)) > 200);
}

void TestCalendarSelectorPanel::tapTogglesAndPencilEdits() {
    m_world->addCalendar("Work", 0, "#90a583");
    showPanel();
    QVERIFY(waitUntil([&] { return m_world->events().selectedCalendarIds().size() == 2; }));

    HoverableCalendarItem* item = row("Work");
    QVERIFY(waitUntil([&] { return item->inputs().isSelected; }));
    // Clicks the name, away from the pencil, so the tap toggles: the selection goes from two ids
    // to "general" alone.
    m_world->clickAt(item, item->nameRect().center());
    QVERIFY(waitUntil([&] { return !item->inputs().isSelected; }));
    QCOMPARE(m_world->events().selectedCalendarIds(), QStringList({"general"}));

    hover(item);
    m_world->clickAt(item, item->pencilRect().center());
    QVERIFY(waitUntil([&] { return dialog() != nullptr; }));
    QCOMPARE(TestSupport::namedChild<QLabel>(dialog(), "dialogTitle")->text(), "Edit Calendar");
    QCOMPARE(TestSupport::namedChild<QLineEdit>(dialog(), "calendarName")->text(), "Work");
    QCOMPARE(dialog()->selectedColor(), "#90a583");
    // The selection is unchanged from before the pencil click, so editing did not also toggle the
    // row.
    QCOMPARE(m_world->events().selectedCalendarIds(), QStringList({"general"}));
    dialog()->closeDialog();

    // Where the pencil would be, the Primary row just toggles.
    HoverableCalendarItem* primary = row("Primary");
    hover(primary);
    m_world->clickAt(primary, primary->pencilRect().center());
    // "general" was the only id left, so toggling Primary off empties the selection.
    QVERIFY(waitUntil([&] { return m_world->events().selectedCalendarIds().isEmpty(); }));
    QVERIFY(dialog() == nullptr);
}

void TestCalendarSelectorPanel::createdCalendarJoinsThePanelAndTheSelection() {
    showPanel();
    // Lets the first selection finish with only the built-in calendar, so that Garden can enter
    // the selection only through its creation.
    QVERIFY(waitUntil([&] { return !m_world->events().selectedCalendarIds().isEmpty(); }));
    m_world->clickCentre(TestSupport::namedChild<IconButton>(m_panel, "NewCalendarButton"));
    QVERIFY(waitUntil([&] { return dialog() != nullptr; }));
    QCOMPARE(TestSupport::namedChild<QLabel>(dialog(), "dialogTitle")->text(), "New Calendar");
    // Nothing here clicks the name field, so the dialog itself has to give it the focus.
    QVERIFY(waitUntil(
        [&] { return TestSupport::namedChild<QLineEdit>(dialog(), "calendarName")->hasFocus(); }));
    QTest::keyClicks(TestSupport::namedChild<QLineEdit>(dialog(), "calendarName"), "Garden");
    m_world->clickCentre(TestSupport::namedChild<QPushButton>(dialog(), "save"));

    // The row and its selection are awaited separately, as one may show before the other. Unlike
    // the calendar arriving later in the first test, one created through the dialog is selected at
    // once.
    QVERIFY(waitUntil([&] { return row("Garden") != nullptr; }));
    QVERIFY(waitUntil([&] { return row("Garden")->inputs().isSelected; }));
    QCOMPARE(m_world->events().selectedCalendarIds().size(), 2);
    // Index 0 is the built-in calendar, so index 1 is Garden, and its id must be appended at the
    // end of the selection.
    QCOMPARE(m_world->events().selectedCalendarIds().last(), m_world->calendars().at(1).id);
    QVERIFY(dialog() == nullptr);
}

void TestCalendarSelectorPanel::signOutAsksFirst_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("click outside") << "outside";
    QTest::newRow("Sign Out") << "sign out";
}

void TestCalendarSelectorPanel::signOutAsksFirst() {
    QFETCH(QString, answer);
    const QString work = m_world->addCalendar("Work", 0);
    m_world->addEvent("Standup", work, QDate(2025, 3, 10), QDate(2025, 3, 10));
    showPanel();
    // Both waits must come before the connections below; otherwise notifications from the initial
    // load would end up in the notices.
    QVERIFY(waitUntil([&] { return m_world->events().events().size() == 1; }));
    QVERIFY(waitUntil([&] { return m_world->events().selectedCalendarIds().size() == 2; }));

    // What each store looks like when it notifies, in order.
    QStringList notices;
    StoreScope& stores = m_world->stores();
    // Each entry records the store's content at the moment of the signal, so a store that notified
    // before emptying itself would add "events" or "calendars" and break the exact comparison at
    // the end.
    connect(&stores.events(), &EventsProvider::changed, this, [&] {
        notices.append(stores.events().events().isEmpty() ? "events cleared" : "events");
    });
    connect(&stores.calendars(), &CalendarsProvider::changed, this, [&] {
        notices.append(stores.calendars().calendars().isEmpty() ? "calendars cleared"
                                                                : "calendars");
    });
    connect(&stores.auth(), &AuthProvider::changed, this, [&] {
        if (!stores.auth().user())
            notices.append("signed out");
    });

    m_header->confirmLogout();
    QVERIFY(waitUntil([&] { return alert() != nullptr; }));
    // The labels are taken in child order: the title first, then the message.
    QCOMPARE(alert()->findChildren<QLabel*>()[0]->text(), "Sign Out");
    QCOMPARE(alert()->findChildren<QLabel*>()[1]->text(), "Are you sure you want to sign out?");
    QCOMPARE(actionsOf(alert())[0]->text(), "Cancel");
    QCOMPARE(actionsOf(alert())[1]->text(), "Sign Out");

    // The three answers must all close the alert, but only the last one may touch the stores.
    if (answer == "cancel")
        m_world->clickCentre(actionsOf(alert())[0]);
    else if (answer == "outside")
        m_world->clickAt(&m_world->root(), QPoint(600, 20));
    else
        m_world->clickCentre(actionsOf(alert())[1]);
    QVERIFY(waitUntil([&] { return alert() == nullptr; }));
    if (answer == "sign out")
        QVERIFY(waitUntil([&] { return notices.contains("signed out"); }));

    if (answer != "sign out") {
        // Gives an unwanted sign-out 50 ms to show itself, since an immediate check could pass
        // before any notification arrived.
        QTest::qWait(50);
        QVERIFY(notices.isEmpty());
        QVERIFY(stores.auth().user());
        QCOMPARE(stores.events().events().size(), 1);
        QCOMPARE(stores.events().selectedCalendarIds().size(), 2);
        return;
    }
    // The year view empties at once, before the sign-out completes.
    QCOMPARE(notices, QStringList({"events cleared", "calendars cleared", "signed out"}));
    QVERIFY(stores.events().selectedCalendarIds().isEmpty());
    QVERIFY(stores.calendars().calendars().isEmpty());
    // Checks the backend as well as the stores, so the session itself has ended and not just the
    // view of it.
    QVERIFY(!m_world->backend().auth().currentUser());
}

void TestCalendarSelectorPanel::userHeaderOpensSettingsAndSignOut() {
    showPanel();
    UserHeaderMenu* header = m_header;
    QCOMPARE(header->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(header->email(), "ada@example.com");

    // QVERIFY leaves only the lambda when it fails, and its plain return requires the lambda to
    // return void. The waits after each call are what confirm the choice took effect.
    const auto choose = [&](const QString& value) {
        m_world->clickCentre(header);
        QVERIFY(waitUntil([&] { return header->menuRoute() != nullptr; }));
        auto* menu = qobject_cast<UserMenu*>(header->menuRoute()->content());
        QVERIFY(menu);
        // Finds the entry by value, so the order of the menu does not matter. If no entry matches,
        // nothing is clicked and the next wait times out.
        for (int i = 0; i < menu->itemCount(); ++i)
            if (menu->value(i) == value)
                m_world->clickAt(menu, menu->itemRect(i).center());
    };

    choose("settings");
    QVERIFY(waitUntil([&] {
        OverlayRoute* top = m_world->host().top();
        return top && qobject_cast<SettingsDialog*>(top->content());
    }));
    // A click outside closes the settings.
    m_world->clickAt(&m_world->root(), QPoint(990, 10));
    // The overlay has to be gone before the menu is opened again, so that the next click lands on
    // the header.
    QVERIFY(waitUntil([&] { return m_world->host().top() == nullptr; }));

    choose("logout");
    QVERIFY(waitUntil([&] { return alert() != nullptr; }));
    QCOMPARE(alert()->findChild<QLabel*>("AlertTitle")->text(), "Sign Out");
    // Choosing "logout" only raises the question; the user stays signed in until it is answered.
    QVERIFY(m_world->stores().auth().user());
}

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp, and it must
// come after the class definition.
QTEST_MAIN(TestCalendarSelectorPanel)
#include "tst_calendar_selector_panel.moc"
