/*
 * Checks the text-to-colour conversion, and then a colour button with its palette through clicks
 * in a real window, grabbed pixels and reported signals. makeButton builds a fresh window and
 * button, and open clicks the button and looks for the palette among the overlays; both share the
 * window and button pointers, so they have to run in that order. Expected swatches come from one
 * list of colours whose positions are the swatch indexes. The button keeps showing the colour it
 * was given, and a choice is visible only in its changed signal.
 */
#include <tests/support/chooser_window.h>
#include <tests/support/top_overlay.h>

#include <app/event_editor/color_button.h>
#include <app/event_editor/color_palette_popup.h>
#include <app/utils/editor_color.h>

#include <QSignalSpy>
#include <QTest>

namespace {

// The position in this list is the swatch index used throughout the tests, and ten colours fill
// two rows of five. The texts are lower case, which matters because the marked swatch is found by
// comparing text.
const QStringList colorOptions = {QStringLiteral("#6f97b8"), QStringLiteral("#806d8c"),
                                  QStringLiteral("#83b7b8"), QStringLiteral("#90a583"),
                                  QStringLiteral("#d4a373"), QStringLiteral("#c8a5b3"),
                                  QStringLiteral("#a39088"), QStringLiteral("#deb168"),
                                  QStringLiteral("#bc8a8d"), QStringLiteral("#8994a1")};

// Takes a point in widget coordinates and scales it to device pixels before truncating. At scale 2
// the point (8.5, 20) reads pixel (17, 40), so half-pixel centres are not lost on dense screens.
QColor pixelOf(QWidget* widget, QPointF point) {
    const QImage image = widget->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    return image.pixelColor(int(point.x() * scale), int(point.y() * scale));
}

} // namespace

// The colour button and its palette, driven by clicks on the real widgets.
class TestColorButton : public QObject {
    Q_OBJECT

private:
    ChooserWindow* m_window = nullptr;
    ColorButton* m_button = nullptr;

    // The palette opens 100 pixels to the left of the button, so a position passed here needs that
    // much room on its left.
    void makeButton(const QString& selected, QPoint at = QPoint(520, 200)) {
        delete m_window;
        m_window = new ChooserWindow;
        m_button = new ColorButton;
        m_button->setColors(colorOptions);
        m_button->setSelectedColor(selected);
        m_window->place(m_button, QRect(at, m_button->sizeHint()));
        QVERIFY(m_window->exposed());
    }
    // Gives null when no palette is open, so callers check the result first.
    ColorPalettePopup* open() {
        m_window->clickCentre(m_button);
        return TestSupport::topOverlay<ColorPalettePopup>(m_button);
    }

private slots:
    void cleanup() {
        delete m_window;
        m_window = nullptr;
    }

    // 0xFF2196F3 is the fallback for text that is not a number, and colour names fall under that
    // too. The numeric rows match a reading in which # stands for 0xFF and the low 32 bits of the
    // number are kept.
    void parseColor_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("color");
        QTest::newRow("palette hex") << "#6f97b8" << 0xFF6F97B8u;
        QTest::newRow("capital hex digits") << "#6F97B8" << 0xFF6F97B8u;
        QTest::newRow("palette name") << "cerulean" << 0xFF2196F3u;
        QTest::newRow("capitalised palette name") << "Cerulean" << 0xFF2196F3u;
        QTest::newRow("empty") << "" << 0xFF2196F3u;
        QTest::newRow("hex without #") << "6f97b8" << 0xFF2196F3u;
        QTest::newRow("two #") << "##6f97b8" << 0xFF2196F3u;
        QTest::newRow("not hex") << "#6f97zz" << 0xFF2196F3u;
        // An eight-digit text overflows into the top bits, which are dropped.
        QTest::newRow("eight digits") << "#80ff0000" << 0x80FF0000u;
        // With # read as 0xFF this is 0xFF12345, seven digits, so the top byte becomes 0x0F and
        // the colour is almost transparent.
        QTest::newRow("five digits") << "#12345" << 0x0FF12345u;
        // Plain digits read as a decimal number.
        QTest::newRow("decimal") << "123456" << 0x0001E240u;
        QTest::newRow("explicit hex") << "0xFF112233" << 0xFF112233u;
        // The low 32 bits of -1 are all set, which is opaque white.
        QTest::newRow("negative") << "-1" << 0xFFFFFFFFu;
        // Fourteen digits after the two from the prefix make sixteen, which just fit in 64 bits.
        // The low half, 44556677, is what remains.
        QTest::newRow("all 64 bits") << "#11223344556677" << 0x44556677u;
        // Two more digits make eighteen, too many for 64 bits, so the text counts as unreadable
        // and gives the fallback.
        QTest::newRow("over 64 bits") << "#1122334455667788" << 0xFF2196F3u;
        QTest::newRow("doubled prefix") << "0x#12" << 0xFF2196F3u;
    }
    void parseColor() {
        QFETCH(QString, text);
        QFETCH(uint, color);
        QCOMPARE(EditorColor::parse(text), QRgb(color));
    }

    void buttonShowsTheColour_data() {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<uint>("drawn");
        QTest::newRow("hex") << "#806d8c" << 0xFF806D8Cu;
        QTest::newRow("capital hex") << "#6F97B8" << 0xFF6F97B8u;
        // The button draws a name in the fallback colour, the same result as for empty text.
        QTest::newRow("palette name") << "grape" << 0xFF2196F3u;
        QTest::newRow("empty") << "" << 0xFF2196F3u;
    }
    void buttonShowsTheColour() {
        QFETCH(QString, selected);
        QFETCH(uint, drawn);
        makeButton(selected);
        // Centre of the dot: it starts after the padding and is centred vertically. Dividing by
        // 2.0 keeps the half pixel when a size is odd.
        const QPointF dot(ColorButton::Style::padding + ColorButton::dotSize / 2.0,
                          m_button->height() / 2.0);
        QCOMPARE(pixelOf(m_button, dot).rgba(), QRgb(drawn));
    }

    void popupPosition_data() {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("editor's right side") << QPoint(520, 200);
        QTest::newRow("lower left") << QPoint(160, 380);
    }
    void popupPosition() {
        QFETCH(QPoint, at);
        makeButton(QStringLiteral("#6f97b8"), at);
        ColorPalettePopup* popup = open();
        QVERIFY(popup);
        const QRect button = m_window->inHost(m_button);
        const QRect card = m_window->inHost(popup);
        // The offset is the same for both positions. For a button at x 520 the card's left edge is
        // at 420, and for one at x 160 it is at 60.
        QCOMPARE(card.left(), button.left() - 100);
        QCOMPARE(card.top(), button.bottom() + 1 + 4);
    }

    void swatchesWrapInRows() {
        makeButton(QStringLiteral("#6f97b8"));
        ColorPalettePopup* popup = open();
        QVERIFY(popup);
        QCOMPARE(popup->colors(), colorOptions);
        const QRect first = ColorPalettePopup::swatchRect(0);
        QCOMPARE(first.size(), QSize(26, 26));
        // right() is the last pixel inside, so 1 more is taken off to get the bare gap. A 26-pixel
        // swatch plus a gap of 6 gives a step of 32.
        QCOMPARE(ColorPalettePopup::swatchRect(1).left() - first.right() - 1, 6);
        // Index 5 goes back to the first column, which fixes the row length at five.
        QCOMPARE(ColorPalettePopup::swatchRect(5).left(), first.left());
        QCOMPARE(ColorPalettePopup::swatchRect(5).top() - first.bottom() - 1, 6);
        QVERIFY(popup->rect().contains(ColorPalettePopup::swatchRect(9)));
        // Each swatch is painted in its colour.
        for (int i = 0; i < colorOptions.size(); ++i) {
            const QRect swatch = ColorPalettePopup::swatchRect(i);
            // Four pixels in from the left is past the rim, where the marking ring is drawn.
            // Swatch 0 is the chosen one here and must still show its plain colour at this point.
            const QPointF side(swatch.left() + 4, swatch.center().y() + 0.5);
            QCOMPARE(pixelOf(popup, side).rgba(), EditorColor::parse(colorOptions[i]));
        }
    }

    // The chosen swatch is the one whose text equals the selected colour exactly.
    void markedSwatch_data() {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("marked"); // -1: none
        QTest::newRow("first") << "#6f97b8" << 0;
        QTest::newRow("last") << "#8994a1" << 9;
        // Parses to the same colour as swatch 0 but differs in case, so no swatch is marked.
        QTest::newRow("capital hex digits") << "#6F97B8" << -1;
        QTest::newRow("palette name") << "cerulean" << -1;
        QTest::newRow("capitalised palette name") << "Cerulean" << -1;
        QTest::newRow("not offered") << "#123456" << -1;
    }
    void markedSwatch() {
        QFETCH(QString, selected);
        QFETCH(int, marked);
        makeButton(selected);
        ColorPalettePopup* popup = open();
        QVERIFY(popup);
        const QImage image = popup->grab().toImage();
        const qreal scale = image.devicePixelRatio();
        for (int i = 0; i < colorOptions.size(); ++i) {
            QCOMPARE(popup->isMarked(i), i == marked);
            // The dark ring sits on the swatch's rim.
            const QRect swatch = ColorPalettePopup::swatchRect(i);
            const QColor rim = image.pixelColor(int((swatch.left() + 1) * scale),
                                                int((swatch.center().y() + 0.5) * scale));
            // Each channel may be off by up to 15 from the ring's dark grey, which allows for
            // smoothing at the curved rim.
            const bool ringed = qAbs(rim.red() - 0x42) < 16 && qAbs(rim.green() - 0x42) < 16 &&
                                qAbs(rim.blue() - 0x42) < 16;
            QCOMPARE(ringed, i == marked);
        }
    }

    void choosingReports_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("another colour") << 3;
        // Swatch 0 already has the button's colour, and choosing it must be reported like any
        // other.
        QTest::newRow("the current colour") << 0;
        QTest::newRow("last swatch") << 9;
    }
    void choosingReports() {
        QFETCH(int, index);
        makeButton(QStringLiteral("#6f97b8"));
        QSignalSpy changed(m_button, &ColorButton::changed);
        ColorPalettePopup* popup = open();
        QVERIFY(popup);
        m_window->clickAt(popup, ColorPalettePopup::swatchRect(index).center());
        // Read straight after the click with no wait, so the palette has to report before the
        // click returns. The overlay and the route must be gone by then as well.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toString(), colorOptions[index]);
        QVERIFY(!TestSupport::topOverlay<ColorPalettePopup>(m_button));
        QVERIFY(m_window->host().routes().isEmpty());
        // The dot follows the host's colour, not the click.
        QCOMPARE(m_button->selectedColor(), QStringLiteral("#6f97b8"));
    }

    void closingWithoutAChoice_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("click outside") << "outside";
        QTest::newRow("click on the covered button") << "button";
        QTest::newRow("click between swatches") << "gap";
    }
    void closingWithoutAChoice() {
        QFETCH(QString, how);
        makeButton(QStringLiteral("#6f97b8"));
        QSignalSpy changed(m_button, &ColorButton::changed);
        ColorPalettePopup* popup = open();
        QVERIFY(popup);
        if (how == QLatin1String("gap")) {
            // Inside the card but on no swatch: the palette stays.
            const QRect a = ColorPalettePopup::swatchRect(0);
            // The gap covers right() + 1 to right() + 6, so + 4 falls between swatches 0 and 1.
            m_window->clickAt(popup, QPoint(a.right() + 4, a.center().y()));
            QVERIFY(TestSupport::topOverlay<ColorPalettePopup>(m_button));
            QCOMPARE(changed.count(), 0);
            // The checks below expect a closed palette, so this case ends here and cleanup deletes
            // the window with the palette still open.
            return;
        }
        // The outside point is up and to the right of the button, away from the card, which hangs
        // below the button and starts to its left.
        if (how == QLatin1String("outside"))
            m_window->clickAt(&m_window->root(), QPoint(850, 40));
        else
            m_window->clickCentre(m_button);
        QVERIFY(!TestSupport::topOverlay<ColorPalettePopup>(m_button));
        QVERIFY(m_window->host().routes().isEmpty());
        QCOMPARE(changed.count(), 0);
        // The next click opens it again.
        QVERIFY(open());
    }

    void popupGoesWithTheButton() {
        makeButton(QStringLiteral("#6f97b8"));
        QVERIFY(open());
        // Deletes the button under its open palette. The route has to be removed at once, because
        // the check that follows does not wait.
        delete m_button;
        QVERIFY(m_window->host().routes().isEmpty());
    }
};

QTEST_MAIN(TestColorButton)
#include "tst_color_button.moc"
