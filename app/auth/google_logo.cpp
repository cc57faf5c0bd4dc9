/*
 * Downloads an SVG, checks it and keeps it as a shared renderer from which icon() makes icons.
 * load() turns away unsuitable addresses and otherwise starts a request; handleReply() then
 * receives the finished reply, be it complete, timed out or aborted, and reports the outcome
 * through finished(). The renderer is stored only after the checks have passed, so a failed load
 * leaves an earlier one in place.
 */
#include "google_logo.h"

#include "auth_icons.h"

#include <app/utils/log.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSvgRenderer>

QUrl GoogleLogo::address() {
    // An empty variable counts as unset.
    const QString fromEnv = qEnvironmentVariable("LUMERA_GOOGLE_LOGO_URL");
    return QUrl(fromEnv.isEmpty() ? defaultAddress : fromEnv);
}

GoogleLogo::GoogleLogo(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this)) {}

GoogleLogo::~GoogleLogo() = default;

void GoogleLogo::load(const QUrl& url, int timeoutMs, qint64 maxBytes) {
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        // Reported later, so that a caller connecting after load() still hears it.
        QMetaObject::invokeMethod(this, &GoogleLogo::fail, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    // A logo is a few kilobytes; stop anything larger before it is all in memory.
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, maxBytes](qint64 received, qint64 total) {
                // An unknown total arrives as -1 and passes, so the bytes received are tested too.
                // abort() finishes the reply with an error, which handleReply() turns into a
                // failure.
                if (received > maxBytes || total > maxBytes)
                    reply->abort();
            });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, maxBytes] { handleReply(reply, maxBytes); });
}

QIcon GoogleLogo::icon() const {
    return m_renderer ? AuthIcons::svgIcon(m_renderer) : QIcon();
}

void GoogleLogo::handleReply(QNetworkReply* reply, qint64 maxBytes) {
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qCInfo(lcApp) << "Google logo not loaded:" << reply->errorString();
        fail();
        return;
    }
    const QByteArray svg = reply->readAll();
    if (svg.size() > maxBytes) {
        fail();
        return;
    }
    auto renderer = std::make_shared<QSvgRenderer>(svg);
    if (!renderer->isValid() || renderer->defaultSize().isEmpty()) {
        qCInfo(lcApp) << "Google logo could not be decoded";
        fail();
        return;
    }
    m_renderer = std::move(renderer);
    emit finished(true);
}

void GoogleLogo::fail() {
    emit finished(false);
}
