#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <functional>

// One HTTP request as the test server read it.
struct TestHttpRequest {
    QByteArray method;
    QUrl url; // path and query
    QByteArray body;
};

struct TestHttpResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QByteArray location; // for redirects
};

// A small HTTP/1.1 server on 127.0.0.1 at a port the system assigns, for tests: it reads
// one request per connection, answers it with the handler's response and closes.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<TestHttpResponse(const TestHttpRequest&)>;

    explicit TestHttpServer(Handler handler, QObject* parent = nullptr);

    // http://127.0.0.1:<port>
    QString baseUrl() const;

private:
    void read(QTcpSocket* socket);

    Handler m_handler;
    QHash<QTcpSocket*, QByteArray> m_pending;
    // Last, so that it goes first: its sockets leave m_pending as they are destroyed.
    QTcpServer m_server;
};
