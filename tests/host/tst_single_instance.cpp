#include <host/single_instance.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// The argument that makes this executable a launch of its own: it says "ready", waits for a
// byte on its input (so that every launch of a race goes at once), then claims the folder and
// says "shown" and ends, or says "running" and "activated" for each later launch, until its
// input closes.
const QString launchArgument = QStringLiteral("--launch");

int launch(QCoreApplication& app, const QString& dataDir) {
    QTextStream out(stdout);
    out << "ready\n" << Qt::flush;
    char go = 0;
    if (::read(STDIN_FILENO, &go, 1) != 1)
        return 2;
    SingleInstance instance(dataDir);
    if (instance.notifyRunningInstance()) {
        out << "shown\n";
        return 0;
    }
    if (!instance.listen())
        return 3;
    QObject::connect(&instance, &SingleInstance::activationRequested, [&] {
        out << "activated\n" << Qt::flush;
    });
    out << "running\n" << Qt::flush;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            app.quit();
    });
    return app.exec();
}

// A folder only the user may enter, as $XDG_RUNTIME_DIR is.
bool makePrivate(const QString& folder) {
    return ::chmod(QFile::encodeName(folder).constData(), 0700) == 0;
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    // The data folder, whatever the environment says; the runtime folder only when the data
    // folder's path is too long for a socket's address.
    void channelIsInAPrivateFolder_data() {
        QTest::addColumn<bool>("runtimeDir");
        QTest::addColumn<bool>("longPath");
        QTest::newRow("data folder") << true << false;
        QTest::newRow("data folder, no runtime folder") << false << false;
        QTest::newRow("runtime folder for a long path") << true << true;
    }
    void channelIsInAPrivateFolder() {
        QFETCH(bool, runtimeDir);
        QFETCH(bool, longPath);
        QTemporaryDir runtime;
        QTemporaryDir base;
        const QString data = longPath ? base.filePath(QString(120, QLatin1Char('d'))) : base.path();
        QVERIFY(QDir().mkpath(data));
        qputenv("XDG_RUNTIME_DIR", runtimeDir ? QFile::encodeName(runtime.path()) : QByteArray());
        SingleInstance instance(data);
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(QFileInfo(instance.socketPath()).path(), longPath ? runtime.path() : data);
        QVERIFY(!instance.notifyRunningInstance());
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

    // Launches that start at once, each a process of its own: exactly one runs, and every
    // other one shows its window; also when half of them reach the folder through a symlink,
    // or start without $XDG_RUNTIME_DIR.
    void oneOfARaceRuns_data() {
        QTest::addColumn<QString>("otherHalf");
        QTest::newRow("race") << QString();
        QTest::newRow("symlink") << QStringLiteral("symlink");
        QTest::newRow("no XDG_RUNTIME_DIR") << QStringLiteral("no runtime folder");
    }
    void oneOfARaceRuns() {
        QFETCH(QString, otherHalf);
        constexpr int launches = 8;
        QTemporaryDir base;
        QTemporaryDir runtime;
        QVERIFY(makePrivate(runtime.path()));
        const QString data = base.filePath(QStringLiteral("data"));
        const QString link = base.filePath(QStringLiteral("link"));
        QVERIFY(QDir().mkpath(data));
        QVERIFY(QFile::link(data, link));

        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < launches; ++i) {
            const bool other = i % 2 == 1;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
            if (other && otherHalf == QLatin1String("no runtime folder"))
                environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            const QString folder = other && otherHalf == QLatin1String("symlink") ? link : data;
            auto& process = processes.emplace_back(std::make_unique<QProcess>());
            process->setProcessEnvironment(environment);
            process->start(QCoreApplication::applicationFilePath(), {launchArgument, folder});
            QVERIFY(process->waitForStarted());
        }
        for (auto& process : processes)
            QCOMPARE(readLine(*process), QByteArray("ready"));
        for (auto& process : processes)
            process->write("g");

        QProcess* running = nullptr;
        int shown = 0;
        for (auto& process : processes) {
            const QByteArray said = readLine(*process);
            if (said == "running") {
                QVERIFY2(!running, "two launches run");
                running = process.get();
            } else {
                QCOMPARE(said, QByteArray("shown"));
                QVERIFY(process->waitForFinished());
                ++shown;
            }
        }
        QVERIFY(running);
        QCOMPARE(shown, launches - 1);
        QByteArray said;
        const auto activations = [&] {
            said += running->readAllStandardOutput();
            return said.count("activated\n");
        };
        QTRY_COMPARE(activations(), launches - 1);
        running->closeWriteChannel();
        QVERIFY(running->waitForFinished());
        QCOMPARE(running->exitCode(), 0);
    }

    // The window between the lock and the channel: a launch that comes then waits for the
    // holder, and never runs beside one that does not answer.
    void launchNeverRunsBesideTheHolder() {
        QTemporaryDir data;
        SingleInstance holder(data.path());
        QVERIFY(!holder.notifyRunningInstance()); // holds the folder, not listening yet
        QProcess late;
        late.start(QCoreApplication::applicationFilePath(), {launchArgument, data.path()});
        QCOMPARE(readLine(late), QByteArray("ready"));
        late.write("g");
        QCOMPARE(readLine(late), QByteArray("shown"));
        QVERIFY(late.waitForFinished());
    }

private:
    // The next line the process says, without its line break.
    static QByteArray readLine(QProcess& process) {
        while (!process.canReadLine())
            if (!process.waitForReadyRead())
                return process.readAllStandardOutput();
        return process.readLine().trimmed();
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == launchArgument)
        return launch(app, arguments[2]);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_single_instance.moc"
