#pragma once

#include <QMainWindow>
#include <QStringList>

class QMimeData;

// The one main window. Closing it only hides it: the program keeps running until the
// user quits (Ctrl+Q, the menu or the tray icon).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize contentSize{1200, 800};
    static constexpr QSize minimumContentSize{900, 600};

    explicit MainWindow(QWidget* content);

    // Shows the window (again) and brings it to the front; a visible window only rises.
    void reopen();

    // The local iCalendar files among dropped or dragged data.
    static QStringList calendarFiles(const QMimeData* data);

signals:
    void calendarFilesDropped(const QStringList& paths);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setupMenu();
    void setupTray();
};
