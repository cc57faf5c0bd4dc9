#pragma once

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <qcoro/qcorotask.h>

// An HTTP answer whose body is a JSON object (empty when it is not one).
struct JsonReply {
    int status = 0;
    QJsonObject body;
};

// JSON requests of the sign-in to the identity provider. Requests time out; a request
// that gets no answer (no network, refused, timed out) fails with the AuthError
// "network-request-failed".
class JsonHttpClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds DefaultTimeout{20};

    explicit JsonHttpClient(QObject* parent = nullptr);

    // GET of a JSON document; any status but 2xx, or a body that is not a JSON object,
    // fails with the AuthError "internal-error".
    QCoro::Task<QJsonObject> get(QUrl url);
    // POST of an HTML form. The caller reads the status: token endpoints answer their
    // errors as JSON with status 400.
    QCoro::Task<JsonReply> postForm(QUrl url, QUrlQuery form);

private:
    QCoro::Task<JsonReply> send(QNetworkRequest request, QByteArray body, bool post);

    QNetworkAccessManager m_network;
};
