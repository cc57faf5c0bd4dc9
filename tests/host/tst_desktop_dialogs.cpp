/*
 * Checks which platform theme follows from the user's choice and the portal's presence, and
 * whether the portal's service name is seen on a given bus. The first question is a table of
 * inputs and results and needs no bus. For the second, the set-up starts a dbus-daemon and keeps
 * the address it prints, and the last test opens several connections to that address. The daemon
 * has to run until the clean-up at the end.
 */
#include <host/desktop_dialogs.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>

// The portal's theme is asked for only where the session bus has the portal and the user
// chose no theme; checked on a private session bus of a real dbus-daemon.
class TestDesktopDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void portalThemeOnlyWithoutAChosenOne_data();
    void portalThemeOnlyWithoutAChosenOne();
    void portalIsFoundOnTheSessionBus();

private:
    QTemporaryFile m_config;
    QProcess m_daemon;
    QString m_address;
};

void TestDesktopDialogs::initTestCase() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QFAIL("dbus-daemon is missing: run scripts/bootstrap");
    // A bus that starts no services: the machine's own service files would start a portal.
    QVERIFY(m_config.open());
    // The policy lets a connection own a name and send to other connections. Without the own rule
    // the daemon would refuse the service name that the last test registers.
    m_config.write("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                   "<auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
    // The daemon opens the file by its name from another process, so the buffered text must be on
    // disk before the start.
    m_config.flush();
    m_daemon.start(daemon, {QStringLiteral("--config-file=") + m_config.fileName(),
                            QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    // The address is printed on standard output, so the first output also tells that the daemon
    // has come up.
    QVERIFY(m_daemon.waitForReadyRead(10000));
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
}

void TestDesktopDialogs::cleanupTestCase() {
    m_daemon.terminate();
    m_daemon.waitForFinished(10000);
}

void TestDesktopDialogs::portalThemeOnlyWithoutAChosenOne_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("portal");
    QTest::addColumn<QString>("theme");
    // An empty choice leaves room for the portal's theme, while "gtk3" stays "gtk3" even with a
    // portal running.
    QTest::newRow("portal, no theme") << "" << true << "xdgdesktopportal";
    QTest::newRow("portal, a chosen theme") << "gtk3" << true << "gtk3";
    QTest::newRow("no portal") << "" << false << "";
}

void TestDesktopDialogs::portalThemeOnlyWithoutAChosenOne() {
    QFETCH(QString, chosen);
    QFETCH(bool, portal);
    QFETCH(QString, theme);
    QCOMPARE(DesktopDialogs::platformTheme(chosen, portal), theme);
}

void TestDesktopDialogs::portalIsFoundOnTheSessionBus() {
    // Qt keeps connections by name: a new name opens a new connection, and a name in use would
    // give back the existing one.
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("session"));
    QVERIFY(bus.isConnected());
    QVERIFY(!DesktopDialogs::portalRuns(bus));
    {
        // The handle lives in a block because disconnectFromBus closes a connection only once no
        // QDBusConnection object refers to it.
        QDBusConnection portal = QDBusConnection::connectToBus(m_address, QStringLiteral("portal"));
        QVERIFY(portal.registerService(DesktopDialogs::portalService));
        QVERIFY(DesktopDialogs::portalRuns(bus));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    // The first connection keeps the owner it saw; a program starting later asks anew.
    QDBusConnection later = QDBusConnection::connectToBus(m_address, QStringLiteral("later"));
    // The daemon releases the service name some time after the connection closes, so the check is
    // repeated until it holds.
    QTRY_VERIFY(!DesktopDialogs::portalRuns(later));
    QDBusConnection::disconnectFromBus(QStringLiteral("later"));
    QDBusConnection::disconnectFromBus(QStringLiteral("session"));
}

QTEST_MAIN(TestDesktopDialogs)
#include "tst_desktop_dialogs.moc"
