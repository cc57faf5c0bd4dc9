#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQueue>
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
// A dark notice with an "Undo" button for a few seconds; a click takes the notice away and
// runs `undo` once. Its failure is shown as an error notice.
void showUndoSnackBar(QWidget* context, const QString& message,
                      std::function<QCoro::Task<>()> undo);

// The notice queue of one window: one notice at a time, each for its own duration.
class NoticeQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int noticeWidth = 400;
    static constexpr int bottomGap = 16;
    static constexpr int radius = 10;
    static constexpr int errorDurationMs = 3000;
    static constexpr int undoDurationMs = 6000;

    // A button at the notice's end, and what it does.
    struct Action {
        QString text;
        std::function<void()> run;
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

    // Side margin of a notice in a window of width `windowWidth`.
    static int sideMargin(int windowWidth);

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
    void place();

    QWidget* m_window;
    QQueue<Notice> m_pending;
    QPointer<QWidget> m_current;
    QTimer* m_timer;
};
