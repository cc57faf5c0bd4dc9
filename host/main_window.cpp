/*
 * Holds the program's content in one window that outlives its closing: closeEvent hides it, and
 * the tray icon, its menu or a signal from outside bring it back through reopen. Dropped files are
 * filtered by calendarFiles and passed on as paths in calendarFilesDropped; the window itself
 * reads none of them.
 */
#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSystemTrayIcon>

MainWindow::MainWindow(QWidget* content) {
    setWindowTitle(QStringLiteral("Lumera"));
    setWindowIcon(QIcon(QStringLiteral(":/app_icon.png")));
    setCentralWidget(content);
    setupMenu();
    setupTray();
    setAcceptDrops(true);
    // The menu bar takes its height from the window, so that height is added here and in resize to
    // leave the central widget the full content size.
    setMinimumSize(minimumContentSize.width(),
                   minimumContentSize.height() + menuBar()->sizeHint().height());
    resize(contentSize.width(), contentSize.height() + menuBar()->sizeHint().height());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = rect();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MainWindow::setupMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Lumera"));
    QAction* close = menu->addAction(QStringLiteral("Close Window"), this, &QWidget::close);
    close->setShortcut(QKeySequence::Close);
    menu->addSeparator();
    QAction* quit = menu->addAction(QStringLiteral("Quit Lumera"), qApp, &QApplication::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    quit->setMenuRole(QAction::QuitRole);
}

void MainWindow::setupTray() {
    // Without a tray there is no icon to click, and a hidden window depends on a call of reopen
    // from outside.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    auto* tray = new QSystemTrayIcon(windowIcon(), this);
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Show"), this, &MainWindow::reopen);
    menu->addAction(QStringLiteral("Quit"), qApp, &QApplication::quit);
    tray->setContextMenu(menu);
    tray->setToolTip(QStringLiteral("Lumera"));
    connect(tray, &QSystemTrayIcon::activated, this, [this](auto reason) {
        if (reason == QSystemTrayIcon::Trigger)
            reopen();
    });
    tray->show();
}

void MainWindow::reopen() {
    if (isVisible() && !isMinimized()) {
        raise();
        activateWindow();
        return;
    }
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

QStringList MainWindow::calendarFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        // toLocalFile is empty for addresses that are not local files; the suffix is compared
        // without case, so PLAN.ICS counts.
        if (!path.isEmpty() && path.endsWith(QStringLiteral(".ics"), Qt::CaseInsensitive))
            paths.append(path);
    }
    return paths;
}

// Qt sends no drop event to a widget that did not accept the drag, so a drag without calendar
// files ends here.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!calendarFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList paths = calendarFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    emit calendarFilesDropped(paths);
}
