/*
 * Collects each connection's bytes until a whole request is there, turns it into a TestHttpRequest
 * and writes the handler's response before closing. The constructor ties every accepted socket to
 * read(), which may run several times for one request; the partial bytes wait in m_pending under
 * the socket's pointer. The handler runs synchronously inside read().
 */
#include "test_http_server.h"

#include <QTcpSocket>

namespace {

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

QByteArray serialize(const TestHttpResponse& response) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reason(response.status) + "\r\nContent-Type: " + response.contentType +
                      "\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                      "\r\nConnection: close\r\n";
    if (!response.location.isEmpty())
        head += "Location: " + response.location + "\r\n";
    return head + "\r\n" + response.body;
}

} // namespace

TestHttpServer::TestHttpServer(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler)) {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Drops the bytes of a connection that closed before its request was complete, so a
            // later socket at the same address starts empty.
            connect(socket, &QObject::destroyed, this,
                    [this, socket] { m_pending.remove(socket); });
        }
    });
}

QString TestHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void TestHttpServer::read(QTcpSocket* socket) {
    QByteArray& data = m_pending[socket];
    data += socket->readAll();
    const qsizetype headerEnd = data.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    // Stays 0 without a Content-Length header, so a plain GET is complete at its blank line.
    qsizetype length = 0;
    const QList<QByteArray> lines = data.left(headerEnd).split('\n');
    for (const QByteArray& line : lines.mid(1))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    // The 4 is the blank line's own bytes: with headerEnd 100 and length 20, 124 bytes must have
    // arrived.
    if (data.size() < headerEnd + 4 + length)
        return;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    TestHttpRequest request;
    request.method = requestLine.value(0);
    request.url = QUrl::fromEncoded(requestLine.value(1));
    request.body = data.mid(headerEnd + 4, length);
    // `data` refers into m_pending and is invalid after this, so the request is copied out first.
    m_pending.remove(socket);
    socket->write(serialize(m_handler(request)));
    socket->disconnectFromHost();
}
