/*
 * Hands the app a callback that notes each URL and, with autoVisit on, queues a real GET for it;
 * when the reply finishes, the counter and the last-result fields are updated before `loaded` is
 * emitted, so a slot can read them.
 */
#include "test_browser.h"

#include <QNetworkReply>
#include <QTimer>

TestBrowser::TestBrowser(QObject* parent)
    : QObject(parent) {}

std::function<bool(const QUrl&)> TestBrowser::opener() {
    return [this](const QUrl& url) {
        opened.append(url);
        if (autoVisit) // a browser starts loading after the app has moved on
            QTimer::singleShot(0, this, [this, url] { visit(url); });
        return true;
    };
}

void TestBrowser::visit(const QUrl& url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network.get(request);
    ++loading;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        --loading;
        lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        lastUrl = reply->url();
        reply->deleteLater();
        emit loaded(lastStatus);
    });
}
