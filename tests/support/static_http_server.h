#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A tiny web server on 127.0.0.1 that answers every request with one fixed response, or
// never answers at all (to try timeouts). Tests and screenshots serve images with it so
// that nothing reaches the internet.
class StaticHttpServer : public QObject {
public:
    struct Response {
        QByteArray status = "200 OK";
        QByteArray contentType = "text/plain";
        QByteArray body;
        bool stall = false; // accept the request and never answer
    };

    explicit StaticHttpServer(Response response)
        : m_response(std::move(response)) {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    if (m_request.contains("\r\n\r\n"))
                        answer(socket);
                });
            }
        });
    }

    QUrl url(const QString& path = QStringLiteral("/")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

private:
    void answer(QTcpSocket* socket) {
        m_request.clear();
        if (m_response.stall)
            return;
        socket->write("HTTP/1.1 " + m_response.status +
                      "\r\nContent-Type: " + m_response.contentType +
                      "\r\nContent-Length: " + QByteArray::number(m_response.body.size()) +
                      "\r\nConnection: close\r\n\r\n" + m_response.body);
        socket->disconnectFromHost();
    }

    Response m_response;
    QTcpServer m_server;
    QByteArray m_request;
};
