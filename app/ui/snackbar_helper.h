#pragma once

#include <QColor>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QRect>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QTimer;
class QWidget;

// Shows a transient notice near the bottom of the window that `context` is in; notices
// raised while one is showing follow one after the other. Returns at once.
void showAppSnackBar(QWidget* context, const QString& message, const QColor& background,
                     int durationMs, QWidget* leading = nullptr);
// A red notice (the danger colour) for 3 seconds.
void showErrorSnackBar(QWidget* context, const QString& message);
// A dark notice with an "Undo" button for a few seconds; a click (or Ctrl+Z while it shows)
// takes the notice away and runs `undo` once. Its failure is shown as an error notice.
void showUndoSnackBar(QWidget* context, const QString& message,
                      std::function<QCoro::Task<>()> undo);

// The notice queue of one window: one notice at a time, each for its own duration. A notice
// under the pointer stays until the pointer leaves, so that a late click still lands on it.
// Its action takes neither the keyboard focus nor a click meant for what lies beneath.
class NoticeQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int noticeWidth = 400;
    static constexpr int bottomGap = 16;
    static constexpr int radius = 10;
    static constexpr int errorDurationMs = 3000;
    static constexpr int undoDurationMs = 6000;
    // A notice the pointer has left stays at least this long.
    static constexpr int lingerMs = 1500;

    // A button at the notice's end, what it does, and the keys that press it while it shows.
    struct Action {
        QString text;
        std::function<void()> run;
        QKeySequence keys;
    };

    // The queue of the window that `context` is in, created on first use.
    static NoticeQueue* of(QWidget* context);
    ~NoticeQueue() override;

    void enqueue(const QString& message, const QColor& background, int durationMs, QWidget* leading,
                 Action action = {});

    // The notice on screen now (nullptr when none) and what is waiting.
    QWidget* current() const { return m_current; }
    QString currentMessage() const;
    int pendingCount() const { return int(m_pending.size()); }
    // Where the notice on screen lies in the window; empty when none shows.
    QRect currentGeometry() const;

    // Side margin of a notice in a window of width `windowWidth`.
    static int sideMargin(int windowWidth);

signals:
    // A notice came, went or moved: what floats near it may have to make room.
    void currentChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Notice {
        QString message;
        QColor background;
        int durationMs;
        QPointer<QWidget> leading;
        Action action;
    };
    explicit NoticeQueue(QWidget* window);
    void showNext();
    void dismissCurrent();
    // Takes the notice away, then runs its action.
    void act(const std::function<void()>& run);
    void place();
    void pause();
    void resume();

    QWidget* m_window;
    QQueue<Notice> m_pending;
    QPointer<QWidget> m_current;
    QTimer* m_timer;
    int m_remainingMs = 0; // of a paused notice
    // Where the focus was before it came into the notice (by Tab): it goes back there.
    QPointer<QWidget> m_focusBefore;
};
