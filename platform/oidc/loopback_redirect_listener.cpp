/*
 * Receives the browser's redirect on a local port and hands its query to the one coroutine in
 * wait(). A connection goes from accept() to read(), which gathers bytes until the headers end,
 * and then to handle(), which judges path and state. An accepted redirect, the timeout and stop()
 * all end in finish(), where the first one wins and m_done shuts out the others. Call listen()
 * before redirectUri(), as the port is not known earlier.
 */
#include "loopback_redirect_listener.h"

#include <app/utils/log.h>

#include <QHostAddress>
#include <QTcpSocket>
#include <qcoro/qcorosignal.h>

namespace {

// 16384 bytes, compared with what has been gathered while the end of the headers has not yet come.
constexpr qsizetype MaxRequestBytes = qsizetype{16} * 1024;

QByteArray page(const char* heading, const char* text) {
    return QByteArrayLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Lumera"
                             "</title></head><body style=\"font-family:sans-serif;text-align:"
                             "center;margin-top:15vh\"><h1>") +
           heading + "</h1><p>" + text + "</p></body></html>";
}

// Answers and closes the connection. The socket leaves the server, so that the answer
// still reaches the browser when the listener goes right after.
void respond(QTcpSocket* socket, int status, const char* reason, const QByteArray& html) {
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                  "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(html.size()) +
                  "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + html);
    socket->setParent(nullptr);
    // Connected before disconnectFromHost(), which can emit the signal at once when nothing is
    // left to write. Otherwise it closes after the pending bytes are written.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
}

} // namespace

LoopbackRedirectListener::LoopbackRedirectListener(QByteArray expectedState, QObject* parent)
    : QObject(parent)
    , m_state(std::move(expectedState)) {
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        qCInfo(lcAuth) << "no answer from the browser in time";
        finish(std::nullopt);
    });
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackRedirectListener::accept);
}

// Port 0 lets the system choose a free one.
bool LoopbackRedirectListener::listen() {
    // The loopback address only: the redirect must not be reachable from other machines.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

// Valid between listen() and finish(): a server that is not listening reports port 0.
QUrl LoopbackRedirectListener::redirectUri() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()));
}

QCoro::Task<std::optional<QUrlQuery>>
LoopbackRedirectListener::wait(std::chrono::milliseconds timeout) {
    // The redirect or stop() may have come before this call. The signal has then already been
    // emitted, and waiting for it would not end.
    if (!m_done) {
        m_timeout.start(timeout);
        co_await qCoro(this, &LoopbackRedirectListener::finished);
    }
    std::optional<QUrlQuery> result = m_result; // co_return would move from the member
    co_return result;
}

void LoopbackRedirectListener::stop() {
    finish(std::nullopt);
}

void LoopbackRedirectListener::finish(std::optional<QUrlQuery> result) {
    if (m_done)
        return;
    // Set before the signal, so that whatever runs in response to it finds the listener finished
    // and a second call does nothing.
    m_done = true;
    m_result = std::move(result);
    m_timeout.stop();
    m_server.close();
    emit finished();
}

void LoopbackRedirectListener::accept() {
    // One newConnection signal may stand for several waiting connections, so the queue is emptied
    // each time.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        // A later socket could get the same address and would then inherit the leftover bytes.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_pending.remove(socket); });
    }
}

void LoopbackRedirectListener::read(QTcpSocket* socket) {
    QByteArray& request = m_pending[socket];
    request += socket->readAll();
    const qsizetype headerEnd = request.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (request.size() > MaxRequestBytes)
            respond(socket, 431, "Request Header Fields Too Large",
                    page("Error", "The request is too large."));
        return;
    }
    // "GET /?code=x&state=y HTTP/1.1" gives three pieces, the second being the target. They are
    // copies, and must be, as the next statement removes the buffer that request refers to.
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    m_pending.remove(socket);
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    // The target is appended to the host below. Without a leading slash its first characters would
    // become part of the host or port.
    if (line.size() != 3 || !line[1].startsWith('/')) {
        respond(socket, 400, "Bad Request", page("Error", "The request is not understood."));
        return;
    }
    handle(socket, line[0],
           QUrl(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(line[1])));
}

void LoopbackRedirectListener::handle(QTcpSocket* socket, const QByteArray& method,
                                      const QUrl& target) {
    // Browsers also ask for things like /favicon.ico; such a request gets a 404 and the listener
    // goes on waiting.
    if (method != "GET" || target.path() != QLatin1String("/")) {
        respond(socket, 404, "Not Found", page("Not found", "There is nothing here."));
        return;
    }
    const QUrlQuery query(target);
    // m_done matters here because closing the server stops new connections, while those accepted
    // earlier can still deliver a request.
    if (m_done ||
        query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toLatin1() != m_state) {
        qCWarning(lcAuth) << "ignored a sign-in redirect that does not belong to this sign-in";
        respond(socket, 400, "Bad Request",
                page("Sign-in not accepted",
                     "This sign-in does not belong to the one Lumera is waiting for. "
                     "Start the sign-in again from Lumera."));
        return;
    }
    // The answer goes first: finish() resumes the waiting coroutine, whose owner may then delete
    // the listener, and by now the socket no longer belongs to it.
    respond(socket, 200, "OK",
            page("Return to Lumera", "You can close this tab and go back to Lumera."));
    finish(query);
}
