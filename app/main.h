#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

class BackupService;
class CalendarFileActions;
class OverlayHost;
class QLabel;
class QPushButton;
class PluginRegistry;
class StoreScope;

// Shows the sign-in screen while nobody is signed in and the calendar screen otherwise.
class AuthWrapper : public QWidget {
    Q_OBJECT
public:
    explicit AuthWrapper(StoreScope& stores, QWidget* parent = nullptr);

    // The screen shown now: an AuthScreen or a CalendarScreen.
    QWidget* currentScreen() const { return m_screen; }

private:
    void rebuild();

    StoreScope& m_stores;
    QPointer<QWidget> m_screen;
    bool m_signedIn = false;
};

// The root of the app's view tree: owns the stores, the home view and the overlay layer.
// When the backend could not be opened, it shows one clear message instead.
class MyApp : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Lumera");

    explicit MyApp(PluginRegistry& registry, QWidget* parent = nullptr);
    ~MyApp() override;

    StoreScope* stores() const { return m_stores.get(); }
    AuthWrapper* authWrapper() const { return m_wrapper; }

    // iCalendar files dropped on the window: imported one after the other for the user
    // signed in.
    QCoro::Task<> importCalendarFiles(QStringList paths);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildStartupError(const QString& message);
    // Covers the screens with the damaged-data view: restore the newest backup, or go on.
    void showDamage(const QString& message);
    // The same offer when the data file vanished from a folder that held data.
    void showMissing(const QString& message);
    void showDataProblem(const QString& name, const QString& heading, const QString& message,
                         const QString& note, const QString& goOn);
    void closeDamageView();
    QCoro::Task<> findLatestBackup();
    QCoro::Task<> restoreLatestBackup();

    std::unique_ptr<StoreScope> m_stores;
    AuthWrapper* m_wrapper = nullptr;
    QWidget* m_content = nullptr;
    OverlayHost* m_overlay = nullptr;
    QPointer<BackupService> m_backups;
    QWidget* m_damageView = nullptr;
    QPointer<QPushButton> m_restoreButton; // goes with the damage view
    QLabel* m_backupComparison = nullptr;  // what the newest backup brings back and loses
    QPointer<CalendarFileActions> m_fileActions;
};
