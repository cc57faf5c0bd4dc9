/*
 * Downloads an image within the given limits and decodes it as a bitmap or, failing that, as SVG.
 * loadWebImage() checks the address, waits for the reply without blocking, sorts out the causes of
 * failure and only then hands the bytes to decode(). Failures leave the coroutine as an AppError,
 * while the decoding helpers report theirs as a null image.
 */
#include "web_image.h"

#include <app/utils/errors.h>

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QSvgRenderer>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace {

constexpr int maxRedirects = 5;

QImage fitWithin(QImage image, int maxSide) {
    if (image.width() <= maxSide && image.height() <= maxSide)
        return image;
    return image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage renderSvg(const QByteArray& data, int maxSide) {
    QSvgRenderer renderer(data);
    if (!renderer.isValid())
        return {};
    QSize size = renderer.defaultSize();
    if (size.isEmpty())
        size = QSize(maxSide, maxSide);
    // Unlike a bitmap, a small drawing is scaled up too, as vectors stay sharp: 200x100 with
    // maxSide 512 becomes 512x256.
    size.scale(QSize(maxSide, maxSide), Qt::KeepAspectRatio);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

QImage decode(QByteArray data, int maxSide) {
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file, so that a photo taken sideways comes out
    // upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (!image.isNull())
        return fitWithin(image, maxSide);
    return renderSvg(data, maxSide);
}

} // namespace

// The parameters are taken by value because the coroutine still uses `limits` after it resumes,
// when a caller's temporary would be gone.
QCoro::Task<QImage> loadWebImage(QUrl url, WebImageLimits limits) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw AppError(QStringLiteral("Not a web image address"));

    // The download owns its network access, so it always ends (at the latest at the
    // timeout) whatever happens to the view that asked for it.
    auto network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    request.setTransferTimeout(limits.timeoutMs);
    // Redirects from https to plain http are refused.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    // Declared after `network`, so it is destroyed first; the manager, its parent, would otherwise
    // delete it as well.
    std::unique_ptr<QNetworkReply> reply(network->get(request));
    bool tooLarge = false;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [&tooLarge, r = reply.get(), max = limits.maxBytes](qint64 got, qint64 total) {
                         // `total` is -1 while the size is unknown, so `got` catches an answer
                         // that announces none; exactly maxBytes still passes.
                         if (got > max || total > max) {
                             tooLarge = true;
                             r->abort();
                         }
                     });
    co_await qCoro(reply.get()).waitForFinished();

    // Has to come before the check for cancelling: abort() gives the same error as a timeout, and
    // just this flag tells them apart.
    if (tooLarge)
        throw AppError(QStringLiteral("The image is larger than %1 bytes").arg(limits.maxBytes));
    if (reply->error() == QNetworkReply::OperationCanceledError)
        throw AppError(QStringLiteral("The image did not arrive in time"));
    if (reply->error() != QNetworkReply::NoError)
        throw AppError(
            QStringLiteral("The image could not be loaded: %1").arg(reply->errorString()));
    const QImage image = decode(reply->readAll(), limits.maxSide);
    if (image.isNull())
        throw AppError(QStringLiteral("The address gives no image"));
    co_return image;
}
