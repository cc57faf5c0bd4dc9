#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

class MainWindow;
class MyApp;

// What a test driver outside the process needs to find its way around the real window: the
// screen shown, the global rectangles of the controls and of the visible day cells, the event
// labels in view, and when each screen was first painted. Enabled only by LUMERA_UI_PROBE,
// which names the JSON file to keep up to date (rewritten whole, shortly after each repaint).
class UiProbe : public QObject {
    Q_OBJECT
public:
    // nullptr unless the environment asks for a probe.
    static UiProbe* fromEnvironment(MainWindow& window, MyApp& app);

    UiProbe(QString path, MainWindow& window, MyApp& app);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void notePaint(QObject* widget);
    void markPainted(const QString& what);
    void write();
    QJsonObject snapshot() const;
    QString screenName() const;

    QString m_path;
    QPointer<MainWindow> m_window;
    QPointer<MyApp> m_app;
    QTimer m_writeTimer;
    QJsonObject m_painted; // what -> ms since the epoch, after the first frame showing it
};
