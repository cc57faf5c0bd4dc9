#pragma once

#include <QImage>
#include <QUrl>
#include <qcoro/qcorotask.h>

// Limits of one web image download: a slow or huge answer must never hold up or flood
// the app.
struct WebImageLimits {
    int timeoutMs = 10000;
    qint64 maxBytes = qint64{4} * 1024 * 1024;
    int maxSide = 512; // larger images are scaled down, keeping their aspect ratio
};

// Loads a bitmap (PNG, JPEG, ...) or SVG image from an http(s) address. Throws an AppError
// naming the cause when the address is not a web address, the download fails, takes too
// long or grows too large, or the data is no image.
QCoro::Task<QImage> loadWebImage(QUrl url, WebImageLimits limits = {});
