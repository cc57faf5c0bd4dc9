// The focus ring of the app's buttons: along the button's own rounded shape, in the theme's
// focus colour, clear of the label; and Enter presses the focused button.
#include <app/onboarding/onboarding_choices.h>
#include <app/ui/button_keys.h>
#include <app/ui/focus_ring.h>
#include <app/ui/style/theme.h>

#include <QApplication>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The focus colour, give or take the edge's antialiasing.
bool isRing(const QImage& image, QPoint at) {
    const QColor pixel = image.pixelColor(at);
    const QColor ring = QColor::fromRgba(Theme::palette().focus);
    return qAbs(pixel.red() - ring.red()) + qAbs(pixel.green() - ring.green()) +
               qAbs(pixel.blue() - ring.blue()) <
           60;
}

} // namespace

class TestFocusRingStyle : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        Theme::apply(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        ButtonKeys::install();
    }

    void ringFollowsTheRoundedOutline_data();
    void ringFollowsTheRoundedOutline();
    void enterPressesTheFocusedButton();
};

void TestFocusRingStyle::ringFollowsTheRoundedOutline_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qreal>("radius"); // 0: the standard pill
    QTest::newRow("filled pill") << "filled" << 0.0;
    QTest::newRow("outlined pill") << "outlined" << 0.0;
    QTest::newRow("text pill") << "text" << 0.0;
    QTest::newRow("guide button, 10 px corners") << "filled" << 10.0;
    QTest::newRow("starter chip") << "chip" << 0.0;
}

void TestFocusRingStyle::ringFollowsTheRoundedOutline() {
    QFETCH(QString, kind);
    QFETCH(qreal, radius);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    QAbstractButton* button = nullptr;
    if (kind == QLatin1String("chip")) {
        button = new TemplateChip(QStringLiteral("🎂"), QStringLiteral("Birthdays"),
                                  QColor::fromRgba(Theme::palette().success));
    } else {
        auto* push = new QPushButton(QStringLiteral("Get Started"));
        push->setProperty("kind", kind);
        push->setMinimumSize(200, 44);
        if (radius > 0) {
            push->setStyleSheet(QStringLiteral("QPushButton { border-radius: %1px; }").arg(radius));
            FocusRing::setRadius(push, radius);
        }
        button = push;
    }
    column->addWidget(button);
    column->addWidget(new QPushButton(QStringLiteral("Other")));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    button->setFocus(Qt::TabFocusReason);
    QVERIFY(button->hasFocus());

    const QImage image = button->grab().toImage();
    const int w = image.width();
    const int h = image.height();
    // The ring runs along the top and bottom edges and the middle of the sides...
    QVERIFY(isRing(image, {w / 2, 0}));
    QVERIFY(isRing(image, {w / 2, h - 1}));
    QVERIFY(isRing(image, {1, h / 2}));
    QVERIFY(isRing(image, {w - 2, h / 2}));
    // ...but round the corners, not through them.
    for (QPoint corner :
         {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(1, 1)})
        QVERIFY2(!isRing(image, corner),
                 qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
    // Without the focus the edge is the button's own; the focus changes nothing inside the
    // ring's band, so the label keeps its room.
    window.findChildren<QPushButton*>().last()->setFocus();
    const QImage unfocused = button->grab().toImage();
    QVERIFY(!isRing(unfocused, {w / 2, 0}));
    const qreal band = FocusRing::width + 1;
    const qreal corner = radius > 0 ? radius : h / 2.0;
    QPainterPath inner;
    inner.addRoundedRect(QRectF(image.rect()).adjusted(band, band, -band, -band), corner - band,
                         corner - band);
    int changedInside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            changedInside += image.pixel(x, y) != unfocused.pixel(x, y) &&
                             inner.contains(QPointF(x + 0.5, y + 0.5));
    QCOMPARE(changedInside, 0);
}

void TestFocusRingStyle::enterPressesTheFocusedButton() {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* start = new QPushButton(QStringLiteral("Get Started"));
    auto* other = new QPushButton(QStringLiteral("Other"));
    column->addWidget(start);
    column->addWidget(other);
    // The window's own Enter shortcut (a dialog's "save") does not take Enter from a button.
    auto* save = new QShortcut(QKeySequence(Qt::Key_Return), &window);
    QSignalSpy saved(save, &QShortcut::activated);
    QSignalSpy started(start, &QAbstractButton::clicked);
    QSignalSpy others(other, &QAbstractButton::clicked);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    start->setFocus(Qt::TabFocusReason);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(QApplication::focusWidget(), key,
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }
    QCOMPARE(started.size(), 2);
    QCOMPARE(others.size(), 0);
    QCOMPARE(saved.size(), 0);
    // Ctrl+Enter is not a press.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(started.size(), 2);
}

QTEST_MAIN(TestFocusRingStyle)
#include "tst_focus_ring_style.moc"
