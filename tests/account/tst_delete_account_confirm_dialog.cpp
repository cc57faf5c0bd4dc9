/*
 * Drives the account deletion dialog as a user would, with simulated clicks and keys, and checks
 * the dialog, the live lists, the stored documents and the signed-in user. Most tests begin with
 * open(), which seeds two users' data, puts test doubles for the accounts and Google sign-in into
 * the registry, starts the lists and reaches the dialog through the settings dialog. Deletion is
 * asynchronous, so the tests wait on conditions before they look at the outcome. cleanup() then
 * takes everything down in dependency order, and the error texts are tested without any of this
 * setup.
 */
#include <app/account/delete_account_confirm_dialog.h>
#include <app/account/settings_dialog.h>
#include <app/main.h>
#include <app/models/calendar_model.h>
#include <app/models/event_model.h>
#include <app/providers/auth_provider.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/store_scope.h>
#include <app/services/google_sign_in.h>
#include <app/ui/busy_spinner.h>
#include <app/ui/overlay_host.h>
#include <app/utils/errors.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/forwarding_auth_service.h>
#include <tests/support/named_child.h>
#include <tests/support/test_support.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <qcoro/qcorosignal.h>

using TestSupport::await;
using TestSupport::namedChild;
using TestSupport::waitUntil;
using Variant = DeleteAccountConfirmDialog::Variant;

namespace {

const QString myEmail = QStringLiteral("me@example.com");
const QString incorrectPassword = QStringLiteral("Incorrect password. Please try again.");

// The account chooser closed without a choice, every time.
class CancelledGoogleSignIn : public GoogleSignIn {
public:
    // An empty result stands for "no account chosen", which the dialog reports as a cancelled
    // sign-in.
    QCoro::Task<std::optional<GoogleAccount>> signIn() override { co_return std::nullopt; }
    QCoro::Task<> signOut() override { co_return; }
};

} // namespace

// The real accounts, with a gate on the account's deletion: while held, the deletion waits
// until released, so a test can act while the dialog is deleting.
class GatedAccounts : public ForwardingAuthService {
    Q_OBJECT
public:
    using ForwardingAuthService::ForwardingAuthService;

    // Off by default, so deletions go straight through. A test that wants to stop one sets it
    // before pressing "Delete".
    bool hold = false;
    // Counts calls as they arrive, before the gate, so a test can tell that a held deletion has
    // begun, or that none ever got this far.
    int deletions = 0;

    QCoro::Task<> deleteCurrentUser() override {
        ++deletions;
        // A signal is not remembered: released() has an effect only once this wait has begun. The
        // count goes up just before it with no suspension between, so a test that has seen the
        // count may emit.
        if (hold)
            co_await qCoro(this, &GatedAccounts::released);
        auto remove = inner().deleteCurrentUser();
        co_await remove;
    }

signals:
    void released();
};

class TestDeleteAccountConfirmDialog : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and after each row of a data-driven one.
    void cleanup();

    // A function ending in _data supplies the rows, and the test of the same name runs once for
    // each of them.
    void variantFollowsTheSignInMethods_data();
    void variantFollowsTheSignInMethods();
    void emptyPasswordNeverReachesTheStore();
    void wrongPasswordKeepsEverythingAndRestartsTheLists_data();
    void wrongPasswordKeepsEverythingAndRestartsTheLists();
    void cancelledGoogleConfirmation();
    void successRemovesTheAccountAndItsData_data();
    void successRemovesTheAccountAndItsData();
    void cannotBeDismissedWhileDeleting();
    void revealTogglesThePassword();
    void messageForError_data();
    void messageForError();

private:
    // Signs in with the given sign-in methods (none: as made), starts the live lists as
    // the calendar screen does, and opens the dialog from the settings dialog.
    void open(const std::optional<QStringList>& providers = std::nullopt);
    // A calendar and an event of mine and of another user; I am signed in.
    void seed(const std::optional<QStringList>& providers);
    // How many documents of `collection` have `field` equal to `user`, read from storage and not
    // from the live lists.
    int stored(const QString& collection, const QString& field, const QString& user);
    void typePassword(const QString& text);
    void verifyNothingDeleted();
    // The dialog's parts.
    QLineEdit* passwordField() const {
        // The parts are looked up at each call, so these helpers work only between open() and the
        // closing of the dialog.
        return namedChild<QLineEdit>(m_dialog, "DeleteAccountPassword");
    }
    QAction* revealAction() const { return namedChild<QAction>(m_dialog, "DeleteAccountReveal"); }
    QPushButton* cancelButton() const {
        return namedChild<QPushButton>(m_dialog, "DeleteAccountCancel");
    }
    QPushButton* deleteButton() const {
        return namedChild<QPushButton>(m_dialog, "DeleteAccountDelete");
    }
    BusySpinner* spinner() const {
        return namedChild<BusySpinner>(m_dialog, "DeleteAccountSpinner");
    }

    // The order matters from here to m_stores: the accounts forward to the backend's service, and
    // the stores work with the registry that holds both doubles.
    std::unique_ptr<BackendFixture> m_backend;
    std::unique_ptr<GatedAccounts> m_accounts;
    std::unique_ptr<CancelledGoogleSignIn> m_google;
    std::unique_ptr<StoreScope> m_stores;
    // Owned by this class and deleted in cleanup(); the overlay host is its child and goes with
    // it.
    QWidget* m_root = nullptr;
    OverlayHost* m_host = nullptr;
    // The routes may be deleted when they close, and a QPointer then turns null. Tests therefore
    // accept either a null route or one that is no longer open.
    QPointer<OverlayRoute> m_settingsRoute;
    QPointer<OverlayRoute> m_route;
    // A plain pointer that does not turn null, so it must not be used once the dialog has closed.
    DeleteAccountConfirmDialog* m_dialog = nullptr;
    QString m_me;
    QString m_other;
};

void TestDeleteAccountConfirmDialog::cleanup() {
    // The widgets go first, because the settings dialog was given a reference to the stores.
    // Setting the pointer to null also makes this harmless for a test that never called open().
    delete std::exchange(m_root, nullptr);
    // The users go before what they use: first the stores, then the two doubles, and the backend
    // last.
    m_stores.reset();
    m_google.reset();
    m_accounts.reset();
    m_backend.reset();
}

void TestDeleteAccountConfirmDialog::seed(const std::optional<QStringList>& providers) {
    m_backend = std::make_unique<BackendFixture>();
    m_me = m_backend->signUp(myEmail);
    m_other = QStringLiteral("someone-else"); // only their documents matter here
    // Both users get the same documents, so a deletion that reaches too far shows up in the other
    // user's counts.
    for (const QString& user : {m_me, m_other}) {
        CalendarModel calendar;
        calendar.ownerId = user;
        calendar.name = "Work";
        EventModel event;
        event.userId = user;
        event.title = "Meeting";
        await(m_backend->storage().add("calendars", calendar.toMap()));
        await(m_backend->storage().add("events", event.toMap()));
    }
    // No list leaves the methods as sign-up made them, while an empty list takes them all away.
    if (providers)
        m_backend->setProviders(m_me, *providers);
}

void TestDeleteAccountConfirmDialog::open(const std::optional<QStringList>& providers) {
    seed(providers);
    m_accounts = std::make_unique<GatedAccounts>(m_backend->auth());
    m_google = std::make_unique<CancelledGoogleSignIn>();
    // The doubles are registered before the StoreScope is made from this registry, so that the
    // stores work with them.
    m_backend->registry().registerPlugin(PluginRegistry::AuthName, m_accounts.get());
    m_backend->registry().registerPlugin(PluginRegistry::GoogleSignInName, m_google.get());
    m_stores = std::make_unique<StoreScope>(m_backend->registry());
    QVERIFY(waitUntil([&] { return m_stores->auth().user().has_value(); }));
    m_stores->events().listenToEvents();
    m_stores->calendars().listenToCalendars();
    // Waits for the first results of both lists, so that a later empty list means cleared and not
    // "not loaded yet".
    QVERIFY(waitUntil([&] {
        return m_stores->events().events().size() == 1 &&
               m_stores->calendars().calendars().size() == 2; // with the primary calendar
    }));

    m_root = new QWidget;
    m_root->resize(1200, 800);
    m_host = new OverlayHost(m_root);
    m_root->show();
    // The window has to be on screen, since isVisible() is true only when the parents are shown,
    // and focus needs a real window.
    QVERIFY(QTest::qWaitForWindowExposed(m_root));
    auto* settings = new SettingsDialog(*m_stores);
    m_settingsRoute = m_host->showModal(settings);
    // The click opens the dialog before it returns, so the topmost route right after it is the new
    // one.
    QTest::mouseClick(namedChild<QPushButton>(settings, "DeleteAccountButton"), Qt::LeftButton);
    m_route = m_host->top();
    // The cast gives null if something else is on top, and the check below then fails.
    m_dialog = qobject_cast<DeleteAccountConfirmDialog*>(m_route->content());
    QVERIFY(m_dialog);
}

int TestDeleteAccountConfirmDialog::stored(const QString& collection, const QString& field,
                                           const QString& user) {
    return int(await(m_backend->storage().get(Query{collection, field, user})).size());
}

void TestDeleteAccountConfirmDialog::typePassword(const QString& text) {
    // Clears first, so the field ends up with this text alone. The comparison afterwards proves
    // that spaces arrived too.
    passwordField()->clear();
    QTest::keyClicks(passwordField(), text);
    QCOMPARE(passwordField()->text(), text);
}

void TestDeleteAccountConfirmDialog::verifyNothingDeleted() {
    for (const QString& user : {m_me, m_other}) {
        QCOMPARE(stored("events", "userId", user), 1);
        // One for each user, although my live list shows two: the primary calendar in that list is
        // not among these stored documents.
        QCOMPARE(stored("calendars", "ownerId", user), 1);
    }
    QCOMPARE(m_backend->auth().currentUser()->uid, m_me);
    // The confirmation must have failed before the account service was asked to delete, so this
    // helper does not suit a test that lets a deletion start.
    QCOMPARE(m_accounts->deletions, 0);
}

void TestDeleteAccountConfirmDialog::variantFollowsTheSignInMethods_data() {
    QTest::addColumn<std::optional<QStringList>>("providers");
    QTest::addColumn<Variant>("variant");
    QTest::newRow("password") << std::optional<QStringList>() << Variant::Password;
    QTest::newRow("Google") << std::optional(QStringList{"google.com"}) << Variant::Google;
    QTest::newRow("both: the password is asked")
        << std::optional(QStringList{"google.com", "password"}) << Variant::Password;
    // With no method left there is nothing to confirm with, so neither the password field nor the
    // Google hint may appear.
    QTest::newRow("neither") << std::optional(QStringList{}) << Variant::Nothing;
}

void TestDeleteAccountConfirmDialog::variantFollowsTheSignInMethods() {
    QFETCH(std::optional<QStringList>, providers);
    QFETCH(Variant, variant);
    open(providers);
    QCOMPARE(m_dialog->variant(), variant);
    QCOMPARE(passwordField()->isVisible(), variant == Variant::Password);
    QStringList shown;
    // Looks at visible labels only, because a text that belongs to another variant may exist but
    // be hidden. The checks below compare whole texts, not parts.
    for (QLabel* label : m_dialog->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            shown << label->text();
    QCOMPARE(shown.contains("Enter your password to confirm:"), variant == Variant::Password);
    QCOMPARE(shown.contains("You will be asked to sign in with Google to confirm."),
             variant == Variant::Google);
    QVERIFY(shown.contains("Delete Account"));
    QVERIFY(shown.contains("This will permanently delete your account and all your data. "
                           "This cannot be undone."));
    // Focus can arrive later through the event loop, so it is waited for instead of read at once.
    if (variant == Variant::Password)
        QVERIFY(waitUntil([&] { return passwordField()->hasFocus(); }));
}

void TestDeleteAccountConfirmDialog::emptyPasswordNeverReachesTheStore() {
    open();
    // Taken before the click, as the error box changes the height.
    const int heightBefore = m_dialog->height();
    QTest::mouseClick(deleteButton(), Qt::LeftButton);
    QCOMPARE(m_dialog->errorMessage(), "Please enter your password");
    QVERIFY(m_dialog->findChild<QLabel*>("DeleteAccountErrorMessage")->isVisible());
    // The card grows to show the error box and stays centred.
    QVERIFY(waitUntil([&] { return m_dialog->height() > heightBefore; }));
    QCOMPARE(m_dialog->geometry().center(), m_host->rect().center());
    QVERIFY(!m_dialog->isDeleting());
    QVERIFY(!m_stores->auth().isLoading());
    // The live lists were not touched.
    QCOMPARE(m_stores->events().events().size(), 1);
    // One listen for the events and one for the calendars. The same 2 is expected after a failed
    // deletion, and 0 after a successful one.
    QCOMPARE(m_backend->database().activeListens(), 2);
    verifyNothingDeleted();
}

void TestDeleteAccountConfirmDialog::wrongPasswordKeepsEverythingAndRestartsTheLists_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("enter"); // Enter in the field instead of "Delete"
    QTest::newRow("wrong, Delete") << "not-my-password" << false;
    QTest::newRow("wrong, Enter") << "not-my-password" << true;
    // Not trimmed: sent as typed, and refused by the service, not by the dialog.
    QTest::newRow("only spaces") << "   " << false;
    // The right password plus one space must fail, which would not happen if the dialog trimmed
    // its input.
    QTest::newRow("right one with a space") << BackendFixture::password + " " << false;
}

void TestDeleteAccountConfirmDialog::wrongPasswordKeepsEverythingAndRestartsTheLists() {
    QFETCH(QString, password);
    QFETCH(bool, enter);
    open();
    typePassword(password);
    if (enter)
        QTest::keyClick(passwordField(), Qt::Key_Return);
    else
        QTest::mouseClick(deleteButton(), Qt::LeftButton);
    // Holds right after the input, with no waiting: the dialog enters this state before control
    // returns to the event loop.
    QVERIFY(m_dialog->isDeleting());
    // The stores are cleared before the store is called.
    QVERIFY(m_stores->events().events().isEmpty());
    QVERIFY(m_stores->calendars().calendars().isEmpty());

    // The refusal comes back asynchronously; the checks below describe the dialog once it is idle
    // again.
    QVERIFY(waitUntil([&] { return !m_dialog->isDeleting(); }));
    QCOMPARE(m_dialog->errorMessage(), incorrectPassword);
    QCOMPARE(m_dialog->findChild<QLabel*>("DeleteAccountErrorMessage")->text(), incorrectPassword);
    QVERIFY(m_route->isOpen());
    QVERIFY(m_settingsRoute->isOpen());
    QVERIFY(deleteButton()->isEnabled());
    QVERIFY(passwordField()->isEnabled());
    QVERIFY(passwordField()->hasFocus()); // ready for another try
    QCOMPARE(deleteButton()->text(), "Delete");
    QVERIFY(!spinner()->isVisible());
    verifyNothingDeleted();

    // The calendar screen below shows the user's data again.
    QCOMPARE(m_backend->database().activeListens(), 2);
    QVERIFY(waitUntil([&] {
        return m_stores->events().events().size() == 1 &&
               m_stores->calendars().calendars().size() == 2;
    }));
}

void TestDeleteAccountConfirmDialog::cancelledGoogleConfirmation() {
    // With Google as the only method, "Delete" goes to the sign-in double, which never returns an
    // account.
    open(QStringList{"google.com"});
    QTest::mouseClick(deleteButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !m_dialog->isDeleting(); }));
    QCOMPARE(m_dialog->errorMessage(), "Sign-in was cancelled. Please try again.");
    verifyNothingDeleted();
    // The lists were restarted here as well, just as after a wrong password.
    QCOMPARE(m_backend->database().activeListens(), 2);
}

// There is no Google row, because the sign-in double always cancels and so cannot confirm a
// deletion.
void TestDeleteAccountConfirmDialog::successRemovesTheAccountAndItsData_data() {
    QTest::addColumn<std::optional<QStringList>>("providers");
    QTest::addColumn<bool>("enter");
    QTest::newRow("password, Delete") << std::optional<QStringList>() << false;
    QTest::newRow("password, Enter") << std::optional<QStringList>() << true;
    QTest::newRow("no sign-in method") << std::optional(QStringList{}) << false;
}

void TestDeleteAccountConfirmDialog::successRemovesTheAccountAndItsData() {
    QFETCH(std::optional<QStringList>, providers);
    QFETCH(bool, enter);
    open(providers);
    // The variant without a sign-in method has no visible field to type into.
    if (m_dialog->variant() == Variant::Password)
        typePassword(BackendFixture::password);
    if (enter)
        QTest::keyClick(passwordField(), Qt::Key_Return);
    else
        QTest::mouseClick(deleteButton(), Qt::LeftButton);
    // An empty list of routes means that the settings dialog has closed as well, not just this
    // one.
    QVERIFY(waitUntil([&] { return m_host->routes().isEmpty(); }));
    QVERIFY(!m_route || !m_route->isOpen());
    QVERIFY(!m_settingsRoute || !m_settingsRoute->isOpen());

    QCOMPARE(stored("events", "userId", m_me), 0);
    QCOMPARE(stored("calendars", "ownerId", m_me), 0);
    // The other user's documents must survive, which shows that the deletion was limited to the
    // owner.
    QCOMPARE(stored("events", "userId", m_other), 1);
    QCOMPARE(stored("calendars", "ownerId", m_other), 1);
    QVERIFY(!m_backend->auth().currentUser());
    // The service has already signed the user out, while the store may hear of it a little later.
    QVERIFY(waitUntil([&] { return !m_stores->auth().user(); }));
    QVERIFY(!m_stores->auth().isLoading());
    // The lists must not be restarted for a user who is gone.
    QCOMPARE(m_backend->database().activeListens(), 0);
    // The account itself is gone: its password opens nothing any more.
    QVERIFY_THROWS_EXCEPTION(AuthError, m_backend->signIn(myEmail));
}

void TestDeleteAccountConfirmDialog::cannotBeDismissedWhileDeleting() {
    open();
    m_accounts->hold = true;
    typePassword(BackendFixture::password);
    QTest::mouseClick(deleteButton(), Qt::LeftButton);
    // Waits until the password has been accepted and the deletion stands at the gate. Acting
    // sooner would test the confirmation step instead, and an early release would be lost.
    QVERIFY(waitUntil([&] { return m_accounts->deletions == 1; }));
    QVERIFY(m_dialog->isDeleting());
    QVERIFY(!cancelButton()->isEnabled());
    QVERIFY(!deleteButton()->isEnabled());
    QVERIFY(!passwordField()->isEnabled());
    QVERIFY(deleteButton()->text().isEmpty()); // the spinner takes its place
    QVERIFY(spinner()->isSpinning());
    QVERIFY(!m_route->isDismissible());

    // Neither "Cancel", a click outside, Escape nor another "Delete" does anything.
    QTest::mouseClick(cancelButton(), Qt::LeftButton);
    // The point lies in the corner of the route, away from the centred card.
    QTest::mouseClick(m_route, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(m_dialog, Qt::Key_Escape);
    QTest::mouseClick(deleteButton(), Qt::LeftButton);
    // A disabled button swallows the click before this, so the method is also called directly to
    // test its own guard against a second run.
    m_dialog->deleteAccount();
    QVERIFY(m_route->isOpen());
    QVERIFY(m_settingsRoute->isOpen());
    // Still the one call from the first click.
    QCOMPARE(m_accounts->deletions, 1);

    // Opens the gate, and the held deletion runs to its end as usual.
    emit m_accounts->released();
    QVERIFY(waitUntil([&] { return m_host->routes().isEmpty(); }));
    QVERIFY(!m_backend->auth().currentUser());
}

void TestDeleteAccountConfirmDialog::revealTogglesThePassword() {
    open();
    QVERIFY(m_dialog->obscurePassword());
    QCOMPARE(passwordField()->echoMode(), QLineEdit::Password);
    // Triggers the action itself, so the test does not depend on where its icon sits in the field.
    revealAction()->trigger();
    QVERIFY(!m_dialog->obscurePassword());
    QCOMPARE(passwordField()->echoMode(), QLineEdit::Normal);
    revealAction()->trigger();
    QCOMPARE(passwordField()->echoMode(), QLineEdit::Password);
    // Escape while idle closes the dialog like "Cancel".
    QTest::keyClick(m_dialog, Qt::Key_Escape);
    QVERIFY(!m_route || !m_route->isOpen());
    // Escape closes the topmost dialog only.
    QVERIFY(m_settingsRoute->isOpen());
}

void TestDeleteAccountConfirmDialog::messageForError_data() {
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");
    const QString cancelled = "Sign-in was cancelled. Please try again.";
    const QString network = "Network error. Please check your connection.";
    const QString tooMany = "Too many attempts. Please wait and try again.";
    // The fallback for a text that matches no known pattern.
    const QString failed = "Failed to delete account. Please try again.";
    QTest::newRow("wrong password")
        << "[auth/wrong-password] The password is wrong." << incorrectPassword;
    QTest::newRow("invalid credential") << "[auth/invalid-credential]" << incorrectPassword;
    QTest::newRow("chooser closed") << "Re-authentication cancelled" << cancelled;
    // Spelt with one "l", unlike the row above; both spellings have to be recognised.
    QTest::newRow("canceled") << "[auth/popup-canceled]" << cancelled;
    QTest::newRow("network") << "[auth/network-request-failed] offline" << network;
    QTest::newRow("too many") << "[auth/too-many-requests] locked" << tooMany;
    QTest::newRow("no user") << "No user signed in" << failed;
    QTest::newRow("user lost") << "User lost after re-authentication" << failed;
    // The text contains three known patterns, and "wrong-password" comes last in it. It still
    // wins, so the order of the rules decides and not the position in the text.
    QTest::newRow("first row wins")
        << "[auth/too-many-requests] network wrong-password" << incorrectPassword;
    // Patterns match in lower case only, so "Network" falls through to the general message.
    QTest::newRow("case-sensitive: Network") << "Network unreachable" << failed;
    QTest::newRow("case-sensitive: WRONG-PASSWORD") << "WRONG-PASSWORD" << failed;
}

void TestDeleteAccountConfirmDialog::messageForError() {
    QFETCH(QString, error);
    QFETCH(QString, message);
    // A static call that needs no dialog, so open() is not used and cleanup() finds nothing to
    // take down.
    QCOMPARE(DeleteAccountConfirmDialog::messageForError(error), message);
}

// Supplies main() with the application object that widgets need. The .moc file has to be included
// after it because classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(TestDeleteAccountConfirmDialog)
#include "tst_delete_account_confirm_dialog.moc"
