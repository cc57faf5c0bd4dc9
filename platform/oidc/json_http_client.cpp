/*
 * Sends the sign-in's HTTP requests and turns the answers into JSON objects with a status. get()
 * and postForm() prepare a request and both go through send(), which waits for the reply and
 * throws if none arrived. They differ in what follows: get() also throws on a bad status or an
 * empty object, while postForm() passes the answer on as it is.
 */
#include "json_http_client.h"

#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QJsonDocument>
#include <QNetworkReply>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace {

// Errors below the content and protocol ranges mean that no answer arrived.
bool isConnectionFailure(QNetworkReply::NetworkError error) {
    // Qt numbers its errors by range: a refused connection is 1 and counts as a failure here,
    // while HTTP 404 is reported as 203 and counts as an answer.
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// Used for log lines and messages, where query values and user info do not belong: user@host/a?x=1
// becomes host/a.
QString withoutQuery(const QUrl& url) {
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

QNetworkRequest jsonRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(
        int(std::chrono::milliseconds(JsonHttpClient::DefaultTimeout).count()));
    return request;
}

// application/x-www-form-urlencoded with every reserved character escaped ("+" included,
// which a form would read as a space).
QByteArray formBody(const QUrlQuery& form) {
    // Values are fully decoded first and then encoded once, so nothing is escaped twice: "a+b c"
    // becomes "a%2Bb%20c".
    QByteArrayList pairs;
    for (const auto& [key, value] : form.queryItems(QUrl::FullyDecoded))
        pairs.append(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    return pairs.join('&');
}

// The coroutine may resume from within the reply's own finished signal, where deleting the reply
// directly is not allowed.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

} // namespace

JsonHttpClient::JsonHttpClient(QObject* parent)
    : QObject(parent) {}

QCoro::Task<QJsonObject> JsonHttpClient::get(QUrl url) {
    auto request = send(jsonRequest(url), {}, false);
    const JsonReply reply = co_await request;
    // Integer division keeps the hundreds: 204 gives 2, 304 gives 3. An empty object {} fails here
    // too, as it looks the same as a body that was not JSON.
    if (reply.status / 100 != 2 || reply.body.isEmpty())
        throw AuthError(QStringLiteral("internal-error"),
                        QStringLiteral("The sign-in service answered %1 with HTTP status %2 "
                                       "instead of a JSON document.")
                            .arg(withoutQuery(url))
                            .arg(reply.status));
    co_return reply.body;
}

QCoro::Task<JsonReply> JsonHttpClient::postForm(QUrl url, QUrlQuery form) {
    QNetworkRequest request = jsonRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    auto send = this->send(request, formBody(form), true);
    co_return co_await send;
}

QCoro::Task<JsonReply> JsonHttpClient::send(QNetworkRequest request, QByteArray body, bool post) {
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(post ? m_network.post(request, body)
                                                            : m_network.get(request));
    co_await reply.get();
    // Qt also sets an error for HTTP statuses such as 400. Testing for any error would lose the
    // JSON body that explains them.
    if (isConnectionFailure(reply->error())) {
        qCWarning(lcAuth) << "no answer from" << withoutQuery(request.url())
                          << reply->errorString();
        throw AuthError(QStringLiteral("network-request-failed"),
                        QStringLiteral("The sign-in service could not be reached: %1.")
                            .arg(reply->errorString()));
    }
    JsonReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = QJsonDocument::fromJson(reply->readAll()).object();
    co_return result;
}
