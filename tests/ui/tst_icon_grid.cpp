/*
 * Checks that line icons designed on a 24 by 24 grid land where IconGrid maps them in a box of any
 * position and size. The mapping and the pen widths are tested as plain numbers. The icons
 * themselves are drawn into a transparent image, where single pixels at mapped grid points must be
 * inked or empty. Icon functions are passed as IconPaint, so one draw() serves icons from both
 * PanelIcons and ChooserIcons. The last test checks the painter's own state after drawing.
 */
#include <app/ui/chooser_icons.h>
#include <app/ui/icon_grid.h>
#include <app/ui/panel_icons.h>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <functional>

using IconPaint = std::function<void(QPainter&, const QRectF&, const QColor&)>;
// Needed so that a std::function can be a column of the test table.
Q_DECLARE_METATYPE(IconPaint)

namespace {

// The colour is opaque, so a pixel's alpha tells how much of it a stroke covers.
const QColor ink(0x20, 0x40, 0x80);

// The icon drawn in ink into a transparent square image of `side` pixels, at `box`.
QImage draw(const IconPaint& paint, int side, const QRectF& box) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // Starts from alpha 0 everywhere; a new QImage is uninitialised and could pass for ink.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, box, ink);
    return image;
}

// Above 200 of 255 means that the stroke covers most of the pixel, so a faint antialiased edge
// does not count. The point is rounded to the nearest pixel, for example (28, 47.2) to (28, 47),
// and must lie inside the image.
bool inked(const QImage& image, QPointF at) {
    return qAlpha(image.pixel(at.toPoint())) > 200;
}

} // namespace

// The grid the line icons share, checked in real drawings of the icons that use it.
class TestIconGrid : public QObject {
    Q_OBJECT

private slots:
    void gridPointsScaleToTheBox_data();
    void gridPointsScaleToTheBox();
    void iconsLandOnTheirGridPoints_data();
    void iconsLandOnTheirGridPoints();
    void penWidthFollowsTheBox();
    void iconLeavesThePainterAsItFoundIt();
};

void TestIconGrid::gridPointsScaleToTheBox_data() {
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<QPointF>("grid");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("origin") << QRectF(0, 0, 24, 24) << QPointF(0, 0) << QPointF(0, 0);
    QTest::newRow("unit box") << QRectF(0, 0, 24, 24) << QPointF(6.5, 17.5) << QPointF(6.5, 17.5);
    QTest::newRow("scaled") << QRectF(0, 0, 48, 48) << QPointF(6, 18) << QPointF(12, 36);
    // The scale is 12 / 24 = 0.5, so x = 10 + 24 * 0.5 = 22 and y = 20 + 12 * 0.5 = 26.
    QTest::newRow("moved and scaled")
        << QRectF(10, 20, 12, 12) << QPointF(24, 12) << QPointF(22, 26);
}

void TestIconGrid::gridPointsScaleToTheBox() {
    QFETCH(QRectF, box);
    QFETCH(QPointF, grid);
    QFETCH(QPointF, expected);
    QCOMPARE(IconGrid::at(box, grid.x(), grid.y()), expected);
}

void TestIconGrid::iconsLandOnTheirGridPoints_data() {
    QTest::addColumn<IconPaint>("paint");
    QTest::addColumn<QPointF>("onStroke"); // grid points
    QTest::addColumn<QPointF>("offStroke");
    // Grid point (12, 6) must be empty here and inked in the plus below, so the two icons cannot
    // be mixed up unnoticed.
    QTest::newRow("close") << IconPaint(PanelIcons::paintClose) << QPointF(12, 12)
                           << QPointF(12, 6);
    QTest::newRow("plus") << IconPaint(PanelIcons::paintPlus) << QPointF(12, 6) << QPointF(6, 6);
    QTest::newRow("pencil, closed outline")
        << IconPaint(PanelIcons::paintPencil) << QPointF(6, 19.6) << QPointF(12, 12);
    QTest::newRow("unfold") << IconPaint(ChooserIcons::paintUnfold) << QPointF(12, 5.5)
                            << QPointF(12, 12);
    // paintCheck takes one argument more than IconPaint has room for, so a lambda supplies it.
    QTest::newRow("check") << IconPaint([](QPainter& p, const QRectF& box, const QColor& c) {
        ChooserIcons::paintCheck(p, box, c, 4);
    }) << QPointF(10, 17.5) << QPointF(5, 5);
}

void TestIconGrid::iconsLandOnTheirGridPoints() {
    QFETCH(IconPaint, paint);
    QFETCH(QPointF, onStroke);
    QFETCH(QPointF, offStroke);
    // In a box moved away from the image's corner and twice the grid's size.
    const QRectF box(16, 8, 48, 48);
    // The box ends at x = 64 and y = 56, which leaves a margin on every side of the 72 pixel
    // image. Grid point (12, 12) falls on pixel (40, 32).
    const QImage image = draw(paint, 72, box);
    QVERIFY(inked(image, IconGrid::at(box, onStroke.x(), onStroke.y())));
    QVERIFY(!inked(image, IconGrid::at(box, offStroke.x(), offStroke.y())));
    QVERIFY(!inked(image, {2, 2})); // nothing outside the box
}

void TestIconGrid::penWidthFollowsTheBox() {
    QCOMPARE(IconGrid::strokePen(QRectF(0, 0, 24, 24), ink, 2).widthF(), 2.0);
    // 1.5 * 48 / 24 = 3; the box's offset of 5 plays no part in the width.
    QCOMPARE(IconGrid::strokePen(QRectF(5, 5, 48, 48), ink, 1.5).widthF(), 3.0);
    const QPen pen = IconGrid::roundPen(ink, 2.2);
    QCOMPARE(pen.capStyle(), Qt::RoundCap);
    QCOMPARE(pen.joinStyle(), Qt::RoundJoin);
    QCOMPARE(pen.color(), ink);
}

void TestIconGrid::iconLeavesThePainterAsItFoundIt() {
    // Left unfilled, as only the painter's state is read afterwards and never a pixel.
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const QPen pen(Qt::red, 3);
    painter.setPen(pen);
    painter.setBrush(Qt::green);
    ChooserIcons::paintCalendar(painter, QRectF(0, 0, 24, 24), ink);
    PanelIcons::paintTimeline(painter, QRectF(0, 0, 24, 24), ink);
    QCOMPARE(painter.pen(), pen);
    QCOMPARE(painter.brush().color(), QColor(Qt::green));
    // The hint is off on a new painter, so finding it on would mean that an icon had not restored
    // it.
    QVERIFY(!painter.testRenderHint(QPainter::Antialiasing));
}

QTEST_MAIN(TestIconGrid)
#include "tst_icon_grid.moc"
