/*
 * Draws the same vertical scroll bar through two styles and compares the images pixel by pixel.
 * Each data row gives the size, range, value, state flags and pixel ratio that fill one
 * QStyleOptionSlider. painted() draws for both styles from that option, so a difference can only
 * come from the style. The cached style paints twice with an unchanged option, so both paints have
 * to match the same reference image.
 */
#include <app/ui/cached_scroll_bar_style.h>

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <memory>

// The cached pictures must give the very pixels the style paints itself, at every position and
// in every state, and follow a change of the bar's size or range.
class TestCachedScrollBarStyle : public QObject {
    Q_OBJECT
private slots:
    void paintsAsTheStyleDoes_data();
    void paintsAsTheStyleDoes();
};

namespace {

// The image is measured in device pixels: a bar of 14 by 800 at ratio 2 needs 28 by 1600.
QImage painted(QStyle& style, const QStyleOptionSlider& option, qreal ratio) {
    QImage image((QSizeF(option.rect.size()) * ratio).toSize(),
                 QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the painter works in logical coordinates, so option.rect covers the
    // whole image at any of the ratios.
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised memory. Without the fill, pixels that a style leaves
    // untouched would differ at random.
    image.fill(option.palette.window().color());
    QPainter painter(&image);
    style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter);
    return image;
}

} // namespace

void TestCachedScrollBarStyle::paintsAsTheStyleDoes_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("active");
    QTest::addColumn<qreal>("ratio");

    // Flags travel through the table as int and are turned back into QStyle types when the option
    // is filled.
    const int plain = QStyle::State_Enabled | QStyle::State_Active;
    const int none = QStyle::SC_None, handle = QStyle::SC_ScrollBarSlider;
    QTest::newRow("at the top") << 800 << 10000 << 0 << plain << none << 1.0;
    QTest::newRow("in the middle") << 800 << 10000 << 4321 << plain << none << 1.0;
    QTest::newRow("at the bottom") << 800 << 10000 << 10000 << plain << none << 1.0;
    // The page step equals the height, so a page is 120 of 420 steps here, against 800 of 10800
    // above, which calls for a much longer handle.
    QTest::newRow("a short bar") << 120 << 300 << 77 << plain << none << 1.0;
    QTest::newRow("another range") << 800 << 2000 << 1999 << plain << none << 1.0;
    QTest::newRow("handle hovered")
        << 800 << 10000 << 2500 << (plain | QStyle::State_MouseOver) << handle << 1.0;
    QTest::newRow("handle pressed")
        << 800 << 10000 << 2500 << (plain | QStyle::State_Sunken) << handle << 1.0;
    QTest::newRow("down arrow pressed") << 800 << 10000 << 2500 << (plain | QStyle::State_Sunken)
                                        << int(QStyle::SC_ScrollBarAddLine) << 1.0;
    QTest::newRow("page below pressed") << 800 << 10000 << 2500 << (plain | QStyle::State_Sunken)
                                        << int(QStyle::SC_ScrollBarAddPage) << 1.0;
    QTest::newRow("window inactive")
        << 800 << 10000 << 2500 << int(QStyle::State_Enabled) << none << 1.0;
    // State_None drops the active flag too, so this row differs from the inactive window only in
    // being disabled.
    QTest::newRow("disabled") << 800 << 10000 << 2500 << int(QStyle::State_None) << none << 1.0;
    QTest::newRow("twice the pixels") << 800 << 10000 << 4321 << plain << none << 2.0;
    QTest::newRow("twice the pixels, at the bottom")
        << 800 << 10000 << 10000 << plain << none << 2.0;
    // 14 by 600 at 1.5 gives 21 by 900, so no edge of the image falls on half a pixel.
    QTest::newRow("one and a half") << 600 << 10000 << 3000 << plain << none << 1.5;
}

void TestCachedScrollBarStyle::paintsAsTheStyleDoes() {
    QFETCH(int, height);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(int, state);
    QFETCH(int, active);
    QFETCH(qreal, ratio);

    QStyleOptionSlider option;
    option.rect = QRect(0, 0, 14, height);
    option.orientation = Qt::Vertical;
    option.state = QStyle::State(state);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SubControl(active);
    option.minimum = 0;
    option.maximum = maximum;
    option.pageStep = height;
    option.singleStep = 20;
    option.sliderPosition = option.sliderValue = value;
    option.palette = QApplication::palette();

    // The factory returns a new object that the caller owns, hence the unique_ptr.
    const std::unique_ptr<QStyle> reference(QStyleFactory::create(QApplication::style()->name()));
    CachedScrollBarStyle cached;
    const QImage expected = painted(*reference, option, ratio);
    QCOMPARE(painted(cached, option, ratio), expected);
    // The second paint comes from the cache.
    QCOMPARE(painted(cached, option, ratio), expected);
}

QTEST_MAIN(TestCachedScrollBarStyle)
#include "tst_cached_scroll_bar_style.moc"
