/*
 * Pins down how ColorMapper turns text into a colour, picks a readable text colour for a
 * background, and lists its palette. Parsing is checked with table rows that cover palette names,
 * hexadecimal text and input that must end in the fallback colour. The contrast rows partly take
 * their backgrounds from parseColor, so a parsing error can show up there too. The palette tests
 * fix both content and order.
 */
#include <app/utils/color_mapper.h>

#include <QTest>

class TestColorMapper : public QObject {
    Q_OBJECT
private slots:
    void parseColor_data();
    void parseColor();
    void contrastingTextColor_data();
    void contrastingTextColor();
    void paletteIsFixedAndOrdered();
    void editorsOfferTenOfThePaletteColors();
};

void TestColorMapper::parseColor_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("expected");

    // The fallback colour is the same value as cerulean, 0xFF6F97B8.
    QTest::newRow("palette name in capitals") << "Cerulean" << 0xFF6F97B8u;
    QTest::newRow("palette name, all caps") << "GRAPE" << 0xFF806D8Cu;
    QTest::newRow("palette hex text") << "#6f97b8" << 0xFF6F97B8u;
    QTest::newRow("hex without #, upper case") << "6F97B8" << 0xFF6F97B8u;
    QTest::newRow("explicit opaque alpha") << "#ff6f97b8" << 0xFF6F97B8u;
    QTest::newRow("every # is removed") << "#6f#97b8#" << 0xFF6F97B8u;
    QTest::newRow("8 digits keep their alpha") << "#80ff0000" << 0x80FF0000u;
    // Opaque alpha is added only to exactly 6 characters; these 3 are read as the plain number
    // 0xFFF.
    QTest::newRow("fewer than 6 digits: alpha 0") << "#fff" << 0x00000FFFu;
    // Nine digits give 0x1FF6F97B8; keeping the low 32 bits leaves 0xFF6F97B8.
    QTest::newRow("bits above 32 are dropped") << "1ff6f97b8" << 0xFF6F97B8u;
    QTest::newRow("leading plus sign") << "+ff" << 0x000000FFu;
    // Minus one wraps to 32 bits, which sets every bit.
    QTest::newRow("leading minus sign") << "-1" << 0xFFFFFFFFu;
    QTest::newRow("empty text: fallback") << "" << 0xFF6F97B8u;
    QTest::newRow("name outside the palette: fallback") << "blue" << 0xFF6F97B8u;
    QTest::newRow("not hexadecimal: fallback") << "#12345g" << 0xFF6F97B8u;
    QTest::newRow("only #: fallback") << "#" << 0xFF6F97B8u;
    QTest::newRow("only a sign: fallback") << "-" << 0xFF6F97B8u;
    QTest::newRow("surrounding space: fallback") << " #6f97b8" << 0xFF6F97B8u;
    // The sign makes this 6 characters long, so it becomes "ff+12345", which is no number.
    QTest::newRow("sign after the alpha is added: fallback") << "+12345" << 0xFF6F97B8u;
    // The last character is an Arabic-Indic eight: a digit in Unicode, but not a hexadecimal one
    // here.
    QTest::newRow("non-ASCII digit: fallback") << QStringLiteral("#6f97b\u0668") << 0xFF6F97B8u;
    QTest::newRow("full-width letter: fallback") << QStringLiteral("#6f97b\uFF21") << 0xFF6F97B8u;
}

void TestColorMapper::parseColor() {
    QFETCH(QString, text);
    QFETCH(quint32, expected);
    // Compared as base 16 text, so a failure prints readable colour values.
    QCOMPARE(QString::number(ColorMapper::parseColor(text), 16), QString::number(expected, 16));
}

void TestColorMapper::contrastingTextColor_data() {
    QTest::addColumn<quint32>("background");
    QTest::addColumn<quint32>("expected");
    const quint32 dark = 0xFF374151u;
    const quint32 white = 0xFFFFFFFFu;

    QTest::newRow("chrome") << quint32(ColorMapper::parseColor("chrome")) << dark;
    QTest::newRow("grape") << quint32(ColorMapper::parseColor("grape")) << white;
    QTest::newRow("white") << 0xFFFFFFFFu << dark;
    QTest::newRow("black") << 0xFF000000u << white;
    QTest::newRow("pure green is light") << 0xFF00FF00u << dark;
    QTest::newRow("pure red is dark") << 0xFFFF0000u << white;
    // The limit applies to linear light. By the sRGB formula 0xBA, stored as 0.73, has a luminance
    // of about 0.491, and 0xBC about 0.503, so the switch to dark text falls between these two
    // rows.
    QTest::newRow("grey just under 0.5") << 0xFFBABABAu << white;
    QTest::newRow("grey just over 0.5") << 0xFFBCBCBCu << dark;
    QTest::newRow("alpha is ignored") << 0x00FFFFFFu << dark;
    QTest::newRow("error notice red") << 0xFFE53935u << white;
}

void TestColorMapper::contrastingTextColor() {
    QFETCH(quint32, background);
    QFETCH(quint32, expected);
    QCOMPARE(QString::number(ColorMapper::contrastingTextColor(background), 16),
             QString::number(expected, 16));
}

void TestColorMapper::paletteIsFixedAndOrdered() {
    const QStringList names = {"cerulean", "grape",  "turquoise", "green", "wildfire", "rose",
                               "brick",    "chrome", "orange",    "coral", "slate",    "stone"};
    const auto& palette = ColorMapper::colorMap();
    // A different size ends the test here, which keeps the index below in range for both lists.
    QCOMPARE(palette.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(palette[i].first, names[i]);
        // Every palette entry parses to an opaque colour, by name and by its hex text.
        const QRgb byName = ColorMapper::parseColor(palette[i].first);
        QCOMPARE(byName, ColorMapper::parseColor(palette[i].second));
        QCOMPARE(qAlpha(byName), 255);
    }
    // Compares addresses: a second call must return the same object, not an equal copy.
    QCOMPARE(&ColorMapper::colorMap(), &palette);
}

void TestColorMapper::editorsOfferTenOfThePaletteColors() {
    const QStringList offered = {"#6f97b8", "#806d8c", "#83b7b8", "#90a583", "#d4a373",
                                 "#c8a5b3", "#a39088", "#deb168", "#bc8a8d", "#8994a1"};
    QCOMPARE(ColorMapper::offeredColors(), offered);
}

QTEST_GUILESS_MAIN(TestColorMapper)
#include "tst_color_mapper.moc"
