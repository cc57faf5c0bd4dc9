#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM (a logout, a shutdown) into an ordinary quit of the event loop, so that
// what runs at quit (the day's backup) still runs. The signal handler only writes a byte to
// a pipe, which the event loop reads. A second SIGTERM ends the program at once.
class QuitOnTermination : public QObject {
    Q_OBJECT
public:
    explicit QuitOnTermination(QObject* parent = nullptr);
    ~QuitOnTermination() override;

private:
    QSocketNotifier* m_notifier = nullptr;
};
