#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>

class QLabel;
class QTimer;
class QWidget;

// Shows a transient notice near the bottom of the window that `context` is in; notices
// raised while one is showing follow one after the other. Returns at once.
void showAppSnackBar(QWidget* context, const QString& message, const QColor& background,
                     int durationMs, QWidget* leading = nullptr);
// A red notice (0xFFE53935) for 3 seconds.
void showErrorSnackBar(QWidget* context, const QString& message);

// The notice queue of one window: one notice at a time, each for its own duration.
class NoticeQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int noticeWidth = 400;
    static constexpr int bottomGap = 16;
    static constexpr int radius = 10;
    static constexpr QRgb errorBackground = 0xFFE53935;
    static constexpr int errorDurationMs = 3000;

    // The queue of the window that `context` is in, created on first use.
    static NoticeQueue* of(QWidget* context);
    ~NoticeQueue() override;

    void enqueue(const QString& message, const QColor& background, int durationMs,
                 QWidget* leading);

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
    };
    explicit NoticeQueue(QWidget* window);
    void showNext();
    void place();

    QWidget* m_window;
    QQueue<Notice> m_pending;
    QPointer<QWidget> m_current;
    QTimer* m_timer;
};
