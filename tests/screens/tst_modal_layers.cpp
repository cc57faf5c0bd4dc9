// Modal layers over the signed-in screen hold the keyboard: Tab and Shift+Tab go round
// inside the top layer, the screen's keys do nothing beneath it, and signing out takes every
// layer of the screen away. The whole app over the real backend, driven with keys.
#include <tests/support/backend_fixture.h>
#include <tests/support/named_child.h>
#include <tests/support/test_support.h>

#include <app/account/settings_dialog.h>
#include <app/account/user_header_menu.h>
#include <app/auth/auth_screen.h>
#include <app/event_editor/calendar_button.h>
#include <app/event_editor/event_dialog.h>
#include <app/main.h>
#include <app/onboarding/first_run_setup.h>
#include <app/onboarding/onboarding_overlay.h>
#include <app/providers/auth_provider.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/store_scope.h>
#include <app/screens/calendar_screen.h>
#include <app/ui/confirm_dialog.h>
#include <app/ui/emoji/emoji_picker.h>
#include <app/ui/emoji/emoji_picker_dialog.h>
#include <app/ui/overlay_host.h>
#include <app/year_view/year_calendar.h>

#include <QApplication>
#include <QLineEdit>
#include <QSet>
#include <QtTest>
#include <functional>

using TestSupport::waitUntil;

namespace {

// A value names a state that App::open() can bring up, not a single widget. Alert, EmojiPopup and
// CalendarMenu open the event dialog and then another layer above it, and DeleteAccount likewise
// goes over the settings dialog.
enum class Layer {
    EventDialog,
    Alert,
    EmojiPopup,
    CalendarMenu,
    Settings,
    DeleteAccount,
    UserMenu,
    FirstRun
};

// The app of a signed-in user with two calendars of their own, in a window.
struct App {
    // Declared before app so that it is destroyed after it: MyApp is built on this fixture's
    // registry.
    BackendFixture backend;
    std::unique_ptr<MyApp> app;

    explicit App(bool firstRun) {
        backend.signUp(QStringLiteral("ada@example.com"));
        // A returning user needs the setup marked complete before MyApp exists, or the first-run
        // guide would come up in the other layers' tests. The temporary StoreScope does that and
        // is gone before the app builds its own.
        if (!firstRun) {
            StoreScope before(backend.registry());
            QVERIFY(waitUntil([&before] { return before.auth().user().has_value(); }));
            TestSupport::await(FirstRunSetup::markComplete(before));
        }
        app = std::make_unique<MyApp>(backend.registry());
        app->resize(1200, 800);
        app->show();
        app->activateWindow();
        // Without an active window QApplication::focusWidget() is null, and the tests send their
        // keys to that widget.
        QVERIFY(QTest::qWaitForWindowActive(app.get()));
        // The account starts with one calendar that this code did not create. Waiting for it fixes
        // the starting count. The order of the condition matters too: stores() is dereferenced
        // only once the calendar screen is up.
        QVERIFY(
            waitUntil([this] { return screen() && stores().calendars().calendars().size() == 1; }));
        for (const QString& name : {QStringLiteral("Work"), QStringLiteral("Home")}) {
            CalendarModel calendar;
            calendar.ownerId = stores().auth().user()->uid;
            calendar.name = name;
            TestSupport::await(stores().calendars().createCalendar(calendar));
        }
        // One calendar from the start plus the two just created makes three. The provider's list
        // is polled, so the ids gathered next are complete.
        QVERIFY(waitUntil([this] { return stores().calendars().calendars().size() == 3; }));
        QStringList all;
        for (const CalendarModel& calendar : stores().calendars().calendars())
            all << calendar.id;
        stores().events().setSelectedCalendars(all);
    }
    StoreScope& stores() { return *app->stores(); }
    OverlayHost& host() { return *OverlayHost::of(app.get()); }
    // Null while another screen, such as the sign-in screen, is current; the constructor's wait
    // relies on that.
    CalendarScreen* screen() const {
        return qobject_cast<CalendarScreen*>(app->authWrapper()->currentScreen());
    }

    // Opens the layer and gives the widget that must hold the keyboard.
    QWidget* open(Layer layer) {
        // Layers that don't need the event dialog return from this first switch. The others leave
        // through default, get the dialog opened below, and are told apart by the second switch.
        switch (layer) {
        // The guide is looked up as a child of the screen, not as a route of the overlay host. If
        // it never appears the wait's result is ignored and null is returned, which openHolding()
        // reports as a failure.
        case Layer::FirstRun: {
            waitUntil([this] { return screen()->findChild<OnboardingOverlay*>(); });
            return screen()->findChild<OnboardingOverlay*>();
        }
        case Layer::Settings:
            return host().showModal(new SettingsDialog(stores()));
        case Layer::DeleteAccount: {
            auto* settings = new SettingsDialog(stores());
            host().showModal(settings);
            // The confirmation opens above the settings dialog, so the top route read afterwards
            // is the confirmation and not the settings.
            settings->confirmDeleteAccount();
            return host().top();
        }
        case Layer::UserMenu: {
            auto* header = screen()->findChild<UserHeaderMenu*>();
            header->openMenu();
            return host().top();
        }
        default:
            break;
        }
        screen()->openDesktopEventDialog(QDate(2025, 3, 20), QDate(2025, 3, 21));
        // Kept now, because host().top() means another layer as soon as the second switch opens
        // one.
        OverlayRoute* dialogRoute = host().top();
        auto* dialog = qobject_cast<DesktopEventDialog*>(dialogRoute->content());
        // The title field must have the focus before a further layer opens, so that the dialog's
        // own focusing is over by then.
        waitUntil([dialog] {
            return TestSupport::namedChild<QLineEdit>(dialog, "eventTitle")->hasFocus();
        });
        switch (layer) {
        case Layer::Alert: {
            // The answer is not waited for: the alert has to be still open when this returns.
            auto ask = ConfirmDialog::ask(dialog, QStringLiteral("Delete Event"),
                                          QStringLiteral("Are you sure?"), QStringLiteral("Cancel"),
                                          QStringLiteral("Delete"));
            Q_UNUSED(ask);
            return host().top();
        }
        case Layer::EmojiPopup:
            TestSupport::namedChild<EmojiPickerPopup>(dialog, "emoji")->openPicker();
            return host().top();
        case Layer::CalendarMenu:
            QTest::mouseClick(TestSupport::namedChild<CalendarButton>(dialog, "calendar"),
                              Qt::LeftButton);
            return host().top();
        default:
            return dialogRoute;
        }
    }
};

// isAncestorOf() is false for the widget itself, hence the separate comparison. No focus at all
// (null) counts as outside.
bool inside(const QWidget* layer, const QWidget* widget) {
    return widget && (widget == layer || layer->isAncestorOf(widget));
}

// Opens the layer and gives it once it holds the keyboard; nullptr if it never does.
QWidget* openHolding(App& app, Layer layer) {
    QWidget* top = app.open(layer);
    if (!top || !waitUntil([top] { return inside(top, QApplication::focusWidget()); }))
        return nullptr;
    return top;
}

} // namespace

// Lets test columns carry a Layer in a QVariant. The macro specialises a Qt template, so it has to
// stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Layer)

class TestModalLayers : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init() before each data row, so every App is built with the same fixed day.
    void init() { TestSupport::fixClock(2025, 3, 15); }

    void tabGoesRoundInsideTheLayer_data();
    void tabGoesRoundInsideTheLayer();
    void screenKeysDoNothingUnderTheLayer_data();
    void screenKeysDoNothingUnderTheLayer();
    void signingOutClosesTheScreensLayers_data();
    void signingOutClosesTheScreensLayers();

private:
    // Not a slot, so QtTest does not run it as a test; the two _data functions call it to share
    // one table.
    void layers();
};

void TestModalLayers::layers() {
    QTest::addColumn<Layer>("layer");
    QTest::newRow("event dialog") << Layer::EventDialog;
    QTest::newRow("alert over the event dialog") << Layer::Alert;
    QTest::newRow("emoji popup") << Layer::EmojiPopup;
    QTest::newRow("calendar chooser") << Layer::CalendarMenu;
    QTest::newRow("settings") << Layer::Settings;
    QTest::newRow("account deletion over settings") << Layer::DeleteAccount;
    QTest::newRow("user menu") << Layer::UserMenu;
    QTest::newRow("first-run guide") << Layer::FirstRun;
}

void TestModalLayers::tabGoesRoundInsideTheLayer_data() {
    layers();
}

void TestModalLayers::tabGoesRoundInsideTheLayer() {
    QFETCH(Layer, layer);
    // Only the first-run row leaves the setup incomplete.
    App app(layer == Layer::FirstRun);
    QWidget* top = openHolding(app, layer);
    QVERIFY(top);

    // Every widget of the layer that Tab can reach is reached, in both directions, and
    // nothing outside it ever is.
    QSet<QWidget*> reachable;
    // A widget with a focus proxy hands the focus on and never shows up as the focus widget, so
    // expecting it would fail the comparison. findChildren() does not return the layer itself.
    for (QWidget* widget : top->findChildren<QWidget*>())
        if (widget->isVisible() && widget->isEnabled() && !widget->focusProxy() &&
            (widget->focusPolicy() & Qt::TabFocus))
            reachable.insert(widget);
    // Qt takes Key_Tab with Shift as a step backwards, so one key serves both directions.
    for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
        QSet<QWidget*> visited;
        // Enough presses for two rounds with some to spare: 5 reachable widgets give 14. With
        // none, 4 presses still check that the focus stays inside.
        for (int i = 0; i < 2 * reachable.size() + 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(inside(top, focus),
                     qPrintable(QStringLiteral("Tab left the layer for ") +
                                (focus ? focus->metaObject()->className() : "nothing")));
            visited.insert(focus);
        }
        visited.remove(top); // the layer itself may hold the focus between its steps
        if (!reachable.isEmpty())
            QCOMPARE(visited, reachable);
    }
}

void TestModalLayers::screenKeysDoNothingUnderTheLayer_data() {
    layers();
}

void TestModalLayers::screenKeysDoNothingUnderTheLayer() {
    QFETCH(Layer, layer);
    App app(layer == Layer::FirstRun);
    QWidget* top = openHolding(app, layer);
    QVERIFY(top);
    // Taken with the layer already open and before the first key, so a later difference can only
    // come from what follows.
    const QStringList selection = app.stores().events().selectedCalendarIds();
    DesktopYearCalendar* year = app.screen()->yearCalendar();
    const QDate focused = year->focusedDate();

    // The calendar keys and the year view's keys, from wherever Tab leads inside the layer.
    for (int i = 0; i < 6; ++i) {
        // The focus widget is read again for each key, because the key before may have moved the
        // focus or opened a chooser.
        for (const Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_Right, Qt::Key_Down})
            QTest::keyClick(QApplication::focusWidget(), key);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(app.stores().events().selectedCalendarIds(), selection);
    QCOMPARE(year->focusedDate(), focused);
    QVERIFY(!year->showFocus());
    // Down may open one of the layer's own choosers above it; the screen never gets the keys.
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    // The second half is for the first-run guide, which lives inside the screen: its focus is
    // inside both the screen and the layer, and that is allowed. Focus in a chooser outside the
    // screen passes by the first half.
    QVERIFY(!inside(app.screen(), focus) || inside(top, focus));
}

void TestModalLayers::signingOutClosesTheScreensLayers_data() {
    QTest::addColumn<QList<Layer>>("stack");
    // One value is enough for two layers here, since open() stacks the confirmation on the
    // settings and the alert on the event dialog.
    QTest::newRow("settings and account deletion") << QList<Layer>{Layer::DeleteAccount};
    QTest::newRow("event dialog and its alert") << QList<Layer>{Layer::Alert};
    QTest::newRow("user menu") << QList<Layer>{Layer::UserMenu};
}

void TestModalLayers::signingOutClosesTheScreensLayers() {
    QFETCH(QList<Layer>, stack);
    App app(false);
    for (Layer layer : stack)
        QVERIFY(app.open(layer));
    // Keeps the final checks from passing merely because nothing had opened.
    QVERIFY(!app.host().routes().isEmpty());

    TestSupport::await(app.stores().auth().signOut());
    // The switch to the sign-in screen may come after signOut() has finished, so it is polled. The
    // layers get no further wait: they must be gone once that screen is current.
    QVERIFY(waitUntil(
        [&app] { return qobject_cast<AuthScreen*>(app.app->authWrapper()->currentScreen()); }));
    QVERIFY(app.host().routes().isEmpty());
    QVERIFY(!app.host().isVisible());
}

QTEST_MAIN(TestModalLayers)
#include "tst_modal_layers.moc"
