/*
 * Loads pictures over HTTP through loadWebImage and checks either the decoded image or the failure
 * text. Each test starts its own StaticHttpServer with one canned reply and asks it for a URL. A
 * successful load is unwrapped with await, a refused one with failureText. Where a limit matters,
 * the test lowers one field of WebImageLimits, so that a small body or a short wait is enough to
 * reach it.
 */
#include <app/ui/web_image.h>
#include <tests/support/failure_text.h>
#include <tests/support/static_http_server.h>
#include <tests/support/test_support.h>

#include <QBuffer>
#include <QTest>

using TestSupport::await;
using TestSupport::failureText;

namespace {

// Encodes a one-colour picture to PNG bytes in memory. The buffer writes straight into data, and
// QImage opens it for writing itself, so no explicit open is needed.
QByteArray png(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    image.save(&buffer, "PNG");
    return data;
}

// The root width and height give the 40 by 20 size the test expects, and #00ff00 is exactly
// Qt::green, so the pixel can be compared without tolerance.
const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                       "<rect width='40' height='20' fill='#00ff00'/></svg>";

} // namespace

class TestWebImage : public QObject {
    Q_OBJECT
private slots:
    void loadsBitmapsAndSvg_data();
    void loadsBitmapsAndSvg();
    void largeImagesAreScaledDown();
    void refusesWhatIsNoWebImage_data();
    void refusesWhatIsNoWebImage();
    void stopsWaitingAtTheTimeout();
};

void TestWebImage::loadsBitmapsAndSvg_data() {
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("color");
    QTest::newRow("png") << QByteArray("image/png") << png({30, 30}, Qt::red) << QSize(30, 30)
                         << QColor(Qt::red);
    QTest::newRow("svg") << QByteArray("image/svg+xml") << svg << QSize(40, 20)
                         << QColor(Qt::green);
}

void TestWebImage::loadsBitmapsAndSvg() {
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, body);
    QFETCH(QSize, size);
    QFETCH(QColor, color);
    StaticHttpServer server({"200 OK", type, body});
    const QImage image = await(loadWebImage(server.url("/picture")));
    QCOMPARE(image.size(), size);
    // Pixel (5, 5) lies inside both the 30 by 30 PNG and the 40 by 20 SVG.
    QCOMPARE(image.pixelColor(5, 5), color);
}

void TestWebImage::largeImagesAreScaledDown() {
    StaticHttpServer server({"200 OK", "image/png", png({400, 100}, Qt::blue)});
    WebImageLimits limits;
    limits.maxSide = 100;
    const QImage image = await(loadWebImage(server.url("/wide.png"), limits));
    // The longer side sets the factor: 400 becomes 100, a quarter, so 100 becomes 25 and the
    // proportions stay.
    QCOMPARE(image.size(), QSize(100, 25));
}

void TestWebImage::refusesWhatIsNoWebImage_data() {
    QTest::addColumn<QByteArray>("status"); // of the local server; empty: none
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("address"); // when there is no server
    QTest::addColumn<QString>("error");
    const QByteArray ok = "200 OK";
    // Every server reply here claims image/png, so this refusal must come from the content, not
    // from the type.
    QTest::newRow("not an image") << ok << QByteArray("hello") << ""
                                  << "The address gives no image";
    QTest::newRow("not found") << QByteArray("404 Not Found") << QByteArray("missing") << ""
                               << "The image could not be loaded: ";
    // A single-colour PNG compresses well, so 4096 extra bytes make sure the body exceeds the 1024
    // byte limit.
    QTest::newRow("too large") << ok << png({600, 600}, Qt::red) + QByteArray(4096, 'x') << ""
                               << "The image is larger than 1024 bytes";
    QTest::newRow("local file") << QByteArray() << QByteArray() << "file:///etc/hostname"
                                << "Not a web image address";
    QTest::newRow("no address") << QByteArray() << QByteArray() << ""
                                << "Not a web image address";
}

void TestWebImage::refusesWhatIsNoWebImage() {
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, address);
    QFETCH(QString, error);
    StaticHttpServer server({status, "image/png", body});
    WebImageLimits limits;
    limits.maxBytes = 1024;
    // An empty status selects the address column; the server is still constructed, but the URL
    // does not point to it.
    const QUrl url = status.isEmpty() ? QUrl(address) : server.url("/image");
    const QString failure = failureText(loadWebImage(url, limits));
    // Only the beginning is compared, because the "could not be loaded" message carries further
    // detail after its colon.
    QVERIFY2(failure.startsWith(error), qPrintable(failure));
}

void TestWebImage::stopsWaitingAtTheTimeout() {
    StaticHttpServer server({"200 OK", "image/png", {}, /*stall=*/true});
    WebImageLimits limits;
    limits.timeoutMs = 200;
    QCOMPARE(failureText(loadWebImage(server.url("/silent"), limits)),
             "The image did not arrive in time");
}

QTEST_GUILESS_MAIN(TestWebImage)
#include "tst_web_image.moc"
