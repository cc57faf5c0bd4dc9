#pragma once

#include <QIcon>
#include <QObject>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSvgRenderer;

// The Google logo, an SVG fetched from a fixed web address (LUMERA_GOOGLE_LOGO_URL
// overrides it) with a timeout and a size cap. Loading never blocks: finished(true) comes
// once the image is decoded; on any failure finished(false), and the caller keeps its
// stand-in.
class GoogleLogo : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMs = 5000;
    static constexpr qint64 defaultMaxBytes = qint64{256} * 1024;
    static inline const QString defaultAddress =
        QStringLiteral("https://www.gstatic.com/firebasejs/ui/2.0.0/images/auth/google.svg");

    // The fixed address, or the one the environment names.
    static QUrl address();

    explicit GoogleLogo(QObject* parent = nullptr);
    ~GoogleLogo() override;

    void load(const QUrl& url = address(), int timeoutMs = defaultTimeoutMs,
              qint64 maxBytes = defaultMaxBytes);

    bool isLoaded() const { return bool(m_renderer); }
    QIcon icon() const; // null until loaded

signals:
    void finished(bool loaded);

private:
    void handleReply(QNetworkReply* reply, qint64 maxBytes);
    void fail();

    QNetworkAccessManager* m_network;
    std::shared_ptr<QSvgRenderer> m_renderer;
};
