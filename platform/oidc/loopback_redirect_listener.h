#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class QTcpSocket;

// The app's end of the browser's redirect after sign-in (loopback redirection, RFC 8252):
// a one-time HTTP listener on 127.0.0.1 at a port the system assigns. It takes the first
// request for "/" that carries the expected `state`, answers the browser and stops
// listening. A request with any other state (a forged or stale redirect) is answered
// with an error page and changes nothing.
class LoopbackRedirectListener : public QObject {
    Q_OBJECT
public:
    explicit LoopbackRedirectListener(QByteArray expectedState, QObject* parent = nullptr);

    // Starts listening; false when no port could be opened.
    bool listen();
    QUrl redirectUri() const;

    // The query of the accepted redirect; none when stop() is called or `timeout` passes
    // first. Call once.
    QCoro::Task<std::optional<QUrlQuery>> wait(std::chrono::milliseconds timeout);
    void stop();

signals:
    void finished();

private:
    void accept();
    void read(QTcpSocket* socket);
    void handle(QTcpSocket* socket, const QByteArray& method, const QUrl& target);
    void finish(std::optional<QUrlQuery> result);

    QByteArray m_state;
    QTimer m_timeout;
    QHash<QTcpSocket*, QByteArray> m_pending; // request bytes read so far, per connection
    bool m_done = false;
    std::optional<QUrlQuery> m_result;
    // Last, so that it goes first: its sockets leave m_pending as they are destroyed.
    QTcpServer m_server;
};
