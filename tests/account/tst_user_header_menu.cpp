/*
 * Draws the account header in a plain window and checks its texts, its pixels and the menu it
 * opens. Each test picks a user and passes it to build(), which creates the header, because init()
 * makes only the window and the overlay host. Two constructor callbacks and the fileActionChosen
 * signal all append to m_actions, so a menu choice can be compared as one list wherever it was
 * reported. Looks are checked by grabbing the header and reading single pixels, while the menu is
 * reached through its route in the host.
 */
#include <app/account/user_header_menu.h>
#include <app/account/user_menu.h>
#include <app/ui/overlay_host.h>
#include <app/ui/style/theme.h>
#include <tests/support/static_http_server.h>
#include <tests/support/test_support.h>

#include <QBuffer>
#include <QTest>

using TestSupport::waitUntil;
using Style = UserHeaderMenu::Style;

namespace {

// Name comes before e-mail in the parameters but after it in AuthUser, so the two are swapped on
// the way in. Leaving out photoUrl gives a user with no photo address.
AuthUser user(const QString& name, const QString& email, const QString& photoUrl = {}) {
    return AuthUser{QStringLiteral("u1"), email, name, photoUrl, {QStringLiteral("password")}};
}

// One flat colour makes the checks independent of scaling and cropping: wherever the avatar is
// sampled, the photo must give exactly this colour. The buffer need not be opened first, since
// saving the image opens it for writing.
QByteArray png(QColor color) {
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    image.save(&buffer, "PNG");
    return data;
}

} // namespace

class TestUserHeaderMenu : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void showsWhoIsSignedIn_data();
    void showsWhoIsSignedIn();
    void avatarShowsThePhotoOrThePersonIcon_data();
    void avatarShowsThePhotoOrThePersonIcon();
    void hoverChangesOnlyTheLook();
    void menuOpensBelowTheHeader();
    void menuItemsRunTheirActions_data();
    void menuItemsRunTheirActions();

private:
    void build(std::optional<AuthUser> signedIn);
    // Renders the header anew on each call, so it reflects the current state. Positions are header
    // coordinates used directly as image pixels, which holds at a device pixel ratio of 1.
    QColor pixel(QPoint at) const { return m_header->grab().toImage().pixelColor(at); }
    QPoint avatarCenter() const {
        // The header is one pixel taller than the avatar with its padding, for the border. Halving
        // as an integer drops that extra pixel when the rest is even, so the point stays on the
        // avatar's middle.
        return {Style::padding + Style::avatarSize / 2, m_header->height() / 2};
    }

    QWidget* m_root = nullptr;
    OverlayHost* m_host = nullptr;
    UserHeaderMenu* m_header = nullptr;
    QStringList m_actions;
};

void TestUserHeaderMenu::init() {
    m_root = new QWidget;
    m_root->resize(900, 600);
    m_host = new OverlayHost(m_root);
    m_actions.clear();
}

void TestUserHeaderMenu::cleanup() {
    // Takes the host and the header along. m_header then points nowhere until the next build(), so
    // a test has to call build() before pixel() or avatarCenter().
    delete m_root;
}

void TestUserHeaderMenu::build(std::optional<AuthUser> signedIn) {
    m_header = new UserHeaderMenu(
        std::move(signedIn), [this] { m_actions.append("settings"); },
        [this] { m_actions.append("logout"); }, m_root);
    connect(m_header, &UserHeaderMenu::fileActionChosen, this,
            [this](const QString& value) { m_actions.append(value); });
    // No layout is involved, so the header stays where it is put. A position away from the origin
    // lets the menu test tell "below the header" from "in the corner of the window".
    m_header->setGeometry(QRect(QPoint(30, 40), QSize(220, m_header->sizeHint().height())));
    // The host was created in init(), before the header, and later siblings are stacked on top.
    // Without raising it the header would cover the menu.
    m_host->raise();
    m_root->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_root));
}

void TestUserHeaderMenu::showsWhoIsSignedIn_data() {
    QTest::addColumn<std::optional<AuthUser>>("signedIn");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    // A missing user and a user with an empty name both fall back to "User"; a missing e-mail
    // stays empty and gets no substitute.
    QTest::newRow("nobody") << std::optional<AuthUser>() << "User"
                            << "";
    QTest::newRow("no display name") << std::optional(user("", "ada@example.com")) << "User"
                                     << "ada@example.com";
    QTest::newRow("no e-mail") << std::optional(user("Ada", "")) << "Ada"
                               << "";
    QTest::newRow("both") << std::optional(user("Ada Lovelace", "ada@example.com"))
                          << "Ada Lovelace"
                          << "ada@example.com";
}

void TestUserHeaderMenu::showsWhoIsSignedIn() {
    QFETCH(std::optional<AuthUser>, signedIn);
    QFETCH(QString, name);
    QFETCH(QString, email);
    build(signedIn);
    QCOMPARE(m_header->displayName(), name);
    QCOMPARE(m_header->email(), email);
    // The extra 1 is the bottom border, whose row of pixels is sampled next at height() - 1.
    QCOMPARE(m_header->height(), Style::avatarSize + 2 * Style::padding + 1);
    // The bottom border.
    QCOMPARE(pixel({100, m_header->height() - 1}), QColor::fromRgba(Theme::palette().divider));
}

void TestUserHeaderMenu::avatarShowsThePhotoOrThePersonIcon_data() {
    QTest::addColumn<QByteArray>("status"); // of the photo's server; empty: no address
    QTest::addColumn<bool>("photo");
    QTest::newRow("photo") << QByteArray("200 OK") << true;
    QTest::newRow("photo that cannot be loaded") << QByteArray("404 Not Found") << false;
    QTest::newRow("no photo address") << QByteArray() << false;
}

void TestUserHeaderMenu::avatarShowsThePhotoOrThePersonIcon() {
    QFETCH(QByteArray, status);
    QFETCH(bool, photo);
    // The body is a valid green image even in the 404 row, so that row shows that the status alone
    // makes the photo unusable. The server is a local object and outlives the load.
    StaticHttpServer server({status, "image/png", png(QColor(0, 160, 0))});
    build(user("Ada", "ada@example.com",
               status.isEmpty() ? QString() : server.url("/photo.png").toString()));
    QCOMPARE(m_header->isLoadingPhoto(), !status.isEmpty());
    // Without an address no load is started and this ends at once. Otherwise the pixels must not
    // be read before the answer has been handled.
    QVERIFY(waitUntil([&] { return !m_header->isLoadingPhoto(); }));
    QCOMPARE(m_header->photo().isNull(), !photo);

    // The probes below lie 2, 14 and about 24 pixels from this point (17 across and 17 up), which
    // puts them on the icon, beside it within the circle, and outside the circle.
    const QPoint center = avatarCenter();
    QCOMPARE(pixel(center + QPoint(0, -2)),
             photo ? QColor(0, 160, 0) : QColor::fromRgba(Theme::palette().accent));
    // Inside the circle but off the icon: the photo, or the avatar's own background.
    QCOMPARE(pixel(center + QPoint(-14, 0)),
             photo ? QColor(0, 160, 0) : QColor::fromRgba(Theme::palette().avatar));
    // Outside the circle, at the avatar box's corner: the header's background.
    QCOMPARE(pixel(center - QPoint(17, 17)),
             QColor::fromRgba(Theme::palette().surfaceContainerLowest));
}

void TestUserHeaderMenu::hoverChangesOnlyTheLook() {
    build(user("Ada", "ada@example.com"));
    const QPoint blank(m_header->width() - 40, 4);
    QCOMPARE(pixel(blank), QColor::fromRgba(Theme::palette().surfaceContainerLowest));
    // The enter and leave events are sent by hand, so the result does not depend on where the real
    // mouse pointer happens to be.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), m_header->mapToGlobal(QPointF(10, 10)));
    QCoreApplication::sendEvent(m_header, &enter);
    QVERIFY(m_header->isHovered());
    QCOMPARE(pixel(blank), QColor::fromRgba(Theme::palette().hover));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_header, &leave);
    QVERIFY(!m_header->isHovered());
    QCOMPARE(pixel(blank), QColor::fromRgba(Theme::palette().surfaceContainerLowest));
    QVERIFY(!m_host->top()); // hovering opens nothing
}

void TestUserHeaderMenu::menuOpensBelowTheHeader() {
    build(user("Ada", "ada@example.com"));
    QTest::mouseClick(m_header, Qt::LeftButton, {}, QPoint(100, 20));
    OverlayRoute* route = m_host->top();
    QVERIFY(route);
    QCOMPARE(m_header->menuRoute(), route);
    auto* menu = qobject_cast<UserMenu*>(route->content());
    QVERIFY(menu);
    // The expected corner is the header's own position, (30, 40), moved down by menuOffset and not
    // sideways.
    QCOMPARE(menu->geometry(), QRect(m_header->pos() + QPoint(0, Style::menuOffset),
                                     QSize(UserMenu::Style::width, menu->sizeHint().height())));
    QCOMPARE(menu->itemCount(), 5);
    QCOMPARE(menu->label(0), "Settings");
    QCOMPARE(menu->value(0), "settings");
    QCOMPARE(menu->label(1), "Import calendar file...");
    QCOMPARE(menu->value(1), "import");
    QCOMPARE(menu->label(2), "Export calendars...");
    QCOMPARE(menu->value(2), "export");
    QCOMPARE(menu->label(3), "Print / Save as PDF...");
    QCOMPARE(menu->value(3), "print");
    QCOMPARE(menu->label(4), "Sign Out");
    QCOMPARE(menu->value(4), "logout");
    QCOMPARE(menu->itemRect(0).height(), UserMenu::Style::itemHeight);
    QVERIFY(menu->isOpening());
    // The opening has to end by itself; the repeated openMenu() below then meets a menu that is
    // fully open.
    QVERIFY(waitUntil([&] { return !menu->isOpening(); }));
    // A second click while it is open does not stack another menu.
    m_header->openMenu();
    QCOMPARE(m_host->routes().size(), 1);
}

void TestUserHeaderMenu::menuItemsRunTheirActions_data() {
    // Tells the test how to leave the menu: "click N" presses item N, and the other words stand
    // for the keyboard, a click beside the menu or Escape.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("Settings") << "click 0" << QStringList{"settings"};
    QTest::newRow("Import") << "click 1" << QStringList{"import"};
    QTest::newRow("Export") << "click 2" << QStringList{"export"};
    QTest::newRow("Print") << "click 3" << QStringList{"print"};
    QTest::newRow("Sign Out") << "click 4" << QStringList{"logout"};
    // Nothing is selected at first, so the first Down goes to item 0 and the fifth to item 4,
    // "Sign Out".
    QTest::newRow("keys: down five times, enter") << "keys" << QStringList{"logout"};
    QTest::newRow("click outside") << "outside" << QStringList{};
    QTest::newRow("escape") << "escape" << QStringList{};
}

void TestUserHeaderMenu::menuItemsRunTheirActions() {
    QFETCH(QString, how);
    QFETCH(QStringList, actions);
    build(user("Ada", "ada@example.com"));
    m_header->openMenu();
    OverlayRoute* route = m_header->menuRoute();
    auto* menu = qobject_cast<UserMenu*>(route->content());
    QVERIFY(waitUntil([&] { return !menu->isOpening(); }));
    // "click " is six characters long, so mid(6) leaves the item's number: "click 3" clicks the
    // middle of item 3.
    if (how.startsWith("click "))
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->itemRect(how.mid(6).toInt()).center());
    else if (how == "keys") {
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    } else if (how == "outside")
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(600, 500));
    else
        QTest::keyClick(menu, Qt::Key_Escape);
    QVERIFY(!route->isOpen());
    // The action runs once the menu's own event handling is over.
    QVERIFY(m_actions.isEmpty());
    // One turn of the event loop lets the postponed action run. The closed-without-choice rows
    // need it too, as their empty list would otherwise prove nothing.
    QTest::qWait(0);
    QCOMPARE(m_actions, actions);
    QVERIFY(!m_host->top());
    // It opens again at once.
    m_header->openMenu();
    QVERIFY(m_host->top());
    // Reopening has to create a new route; the closed one must not be handed out again.
    QVERIFY(m_header->menuRoute() != route);
}

QTEST_MAIN(TestUserHeaderMenu)
#include "tst_user_header_menu.moc"
