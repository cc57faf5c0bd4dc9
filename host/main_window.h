#pragma once

#include <QMainWindow>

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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setupMenu();
    void setupTray();
};
