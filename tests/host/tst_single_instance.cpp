#include <host/single_instance.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;

// A process of another user listening on `path`, as if it had got there first. Gives its
// process id (0 when it could not start).
pid_t squat(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    int ready[2];
    if (::pipe(ready) != 0)
        return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        ::signal(SIGPIPE, SIG_IGN);
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ::memcpy(address.sun_path, name.constData(), size_t(name.size()) + 1);
        if (server < 0 ||
            ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::setgid(nobody) != 0 || ::setuid(nobody) != 0 || ::listen(server, 8) != 0)
            ::_exit(1);
        ::write(ready[1], "r", 1);
        for (;;) {
            const int peer = ::accept(server, nullptr, nullptr);
            if (peer >= 0)
                ::write(peer, "ok\n", 3); // says what a Lumera would say
        }
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    return started ? child : 0;
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void channelIsInAPrivateFolder_data() {
        QTest::addColumn<bool>("runtimeDir");
        QTest::newRow("runtime folder") << true;
        QTest::newRow("data folder") << false;
    }
    void channelIsInAPrivateFolder() {
        QFETCH(bool, runtimeDir);
        QTemporaryDir runtime;
        QTemporaryDir data;
        qputenv("XDG_RUNTIME_DIR", runtimeDir ? QFile::encodeName(runtime.path()) : QByteArray());
        SingleInstance instance(data.path());
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(QFileInfo(instance.socketPath()).path(),
                 runtimeDir ? runtime.path() : data.path());
        QVERIFY(!instance.socketPath().startsWith(QDir::tempPath() + QStringLiteral("/lumera-")));
        QVERIFY(instance.listen());
        QCOMPARE(modeOf(QFileInfo(instance.socketPath()).path()) & 022, mode_t(0));
    }

    // A folder others can write to is never used: anyone could have put the socket there.
    void sharedFolderIsNotUsed() {
        QTemporaryDir shared;
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 0777) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(shared.path()));
        SingleInstance instance(shared.path());
        qunsetenv("XDG_RUNTIME_DIR");
        QVERIFY(!instance.socketPath().isEmpty());
        QVERIFY(!instance.socketPath().startsWith(shared.path()));
    }

    void socketOfAnotherUserDoesNotStopTheLaunch() {
        if (::getuid() != 0)
            QSKIP("needs to start a process as another user");
        QTemporaryDir data;
        SingleInstance launch(data.path());
        const pid_t squatter = squat(launch.socketPath());
        QVERIFY(squatter > 0);

        QVERIFY(!launch.notifyRunningInstance()); // not obeyed, although it answers
        QVERIFY(launch.listen());                 // and the launch goes on, listening itself
        QSignalSpy activated(&launch, &SingleInstance::activationRequested);
        SingleInstance second(data.path());
        QVERIFY(second.notifyRunningInstance());
        QTRY_COMPARE(activated.size(), 1);

        ::kill(squatter, SIGKILL);
        ::waitpid(squatter, nullptr, 0);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
