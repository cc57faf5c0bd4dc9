#pragma once

#include <QLabel>

class ConnectionState;

// A calm line across the top of the calendar while the server cannot be reached, saying that
// edits are kept; hidden while it answers. The outbox's notices about edits sent later (a
// newer version on the server, a refusal) show as notices of the window.
class ConnectionBanner : public QLabel {
    Q_OBJECT
public:
    static inline const QString offlineText =
        QStringLiteral("Can't reach the server: changes will be saved when it is back");
    static constexpr int noticeMs = 8000;

    // Without a connection state (the embedded database) it never shows.
    explicit ConnectionBanner(ConnectionState* state, QWidget* parent = nullptr);

private:
    void follow(bool reachable);
};
