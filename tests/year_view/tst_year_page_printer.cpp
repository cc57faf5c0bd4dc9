/*
 * Checks the printed year page from the outside: it renders a PDF, saves it in a temporary
 * directory and reads it back with the poppler command-line tools. The sample year built once in
 * initTestCase feeds the later tests, which work on copies of it or only paint it. Page size, text
 * and word boxes come from pdfinfo and pdftotext, while pdftoppm turns the page into pixels for
 * checks of margins and colour. The theme check skips the PDF and paints straight into images,
 * which it compares.
 */
#include <app/providers/settings_provider.h>
#include <app/ui/style/theme.h>
#include <app/year_view/year_page_printer.h>
#include <tests/support/stores_fixture.h>
#include <tests/support/test_support.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The category colour is cleared explicitly, so an event starts without one whatever the model's
// default is.
EventModel eventOn(const QString& calendarId, const QString& emoji, const QString& title,
                   DateProps first, DateProps last) {
    EventModel event;
    event.calendarId = calendarId;
    event.emoji = emoji;
    event.title = title;
    event.categoryColor.clear();
    event.dateStart = first;
    event.dateEnd = last;
    return event;
}

// The output of a poppler tool, or why it failed.
QByteArray popplerOutput(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    // waitForFinished also returns false when the tool cannot start or runs past 60 seconds. The
    // failure comes back as ordinary text, so a caller's content check fails on it and can print
    // the reason.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "failed: " + process.readAllStandardError();
    return process.readAllStandardOutput();
}

// Where pdftotext -bbox found `word`, in points from the page's top left.
QRectF wordBox(const QString& boxes, const QString& word) {
    // The word is escaped to match literally and must fill the whole element, so "28" does not
    // match inside "2028". Only the first match on the page is used.
    const QRegularExpression pattern(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">%1</word>")
            .arg(QRegularExpression::escape(word)));
    const QRegularExpressionMatch match = pattern.match(boxes);
    // An empty box has height 0, so a missing word also fails the minimum height checks.
    if (!match.hasMatch())
        return {};
    return QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                  QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()));
}

// The box around every pixel that is not white paper.
QRect inkedBox(const QImage& image) {
    // A null rectangle united with a pixel becomes that pixel, so the box needs no special start.
    // A blank page leaves it null, with width and height 0.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 254)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Whether `area` holds a warm, saturated pixel: the gold and red of 🎉, absent from the
// label's grey-violet and from the text.
bool holdsPartyColours(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Saturation has to be tested as well as hue: Qt gives greys a hue of -1, which would
            // pass as below 60. Red lies at both ends of the hue circle, hence the two ranges.
            if (colour.hsvSaturation() > 120 && colour.value() > 150 &&
                (colour.hsvHue() < 60 || colour.hsvHue() > 330))
                return true;
        }
    return false;
}

constexpr qreal pointsPerMm = 72 / 25.4;
// At this resolution pixel coordinates equal PDF points, so boxes from pdftotext can be used on
// the raster image without scaling.
constexpr int rasterDpi = 72; // one pixel a point

} // namespace

// Qt Test runs the private slots and pairs each test with the _data slot of the same name; pdfText
// is no slot, so it is not run as a test. m_dir deletes the written files when the object is
// destroyed.
class TestYearPagePrinter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fillsTheLandscapePageReadably_data();
    void fillsTheLandscapePageReadably();
    void weekNumbersArePrintedWhenShown_data();
    void weekNumbersArePrintedWhenShown();
    void paperIsLightInTheDarkTheme();

private:
    QString pdfText(const YearPagePrinter::Page& page, const QString& name);

    YearPagePrinter::Page m_page;
    QTemporaryDir m_dir;
};

void TestYearPagePrinter::initTestCase() {
    // A failure in initTestCase makes Qt Test skip the remaining tests, so a missing tool is
    // reported once, by this message.
    for (const char* tool : {"pdftotext", "pdfinfo", "pdftoppm"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QFAIL("poppler-utils are missing: run scripts/bootstrap");
    TestSupport::fixClock(2026, 6, 15);
    CalendarModel work;
    work.id = QStringLiteral("work");
    work.name = QStringLiteral("Work");
    work.color = QStringLiteral("#806d8c");
    m_page.year = 2026;
    m_page.calendars = {work};
    m_page.selectedCalendarIds = {QStringLiteral("work")};
    // Expo runs across the end of March into April. Secret belongs to a calendar id that is not
    // among the selected ones, so its title must not reach the page.
    m_page.events = {eventOn("work", "💼", "Expo", {27, 3, 2026}, {2, 4, 2026}),
                     eventOn("work", "🎉", "Gala", {9, 8, 2026}, {9, 8, 2026}),
                     eventOn("hidden", "", "Secret", {10, 8, 2026}, {10, 8, 2026})};
}

void TestYearPagePrinter::fillsTheLandscapePageReadably_data() {
    QTest::addColumn<QPageSize>("pageSize");
    QTest::addColumn<QString>("size");
    // The expected size is in whole points with the long side first, which is what makes it
    // landscape: A4 is 297 mm wide, and 297 * 72 / 25.4 = 841.9, so 842.
    QTest::newRow("A4") << QPageSize(QPageSize::A4) << "842 x 595";
    QTest::newRow("Letter") << QPageSize(QPageSize::Letter) << "792 x 612";
    QTest::newRow("A3") << QPageSize(QPageSize::A3) << "1191 x 842";
}

void TestYearPagePrinter::fillsTheLandscapePageReadably() {
    QFETCH(QPageSize, pageSize);
    QFETCH(QString, size);
    // A copy keeps this row's page size out of the sample shared with the other tests.
    YearPagePrinter::Page page = m_page;
    page.pageSize = pageSize;
    const QByteArray pdf = YearPagePrinter::renderPdf(page);
    const QString path = m_dir.filePath(pageSize.key() + QStringLiteral(".pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size());
    // Closing flushes the buffered bytes to disk before another process opens the file.
    file.close();

    const QString info = QString::fromUtf8(popplerOutput(QStringLiteral("pdfinfo"), {path}));
    // The newline in the pattern pins the count to exactly 1; without it, 10 or 12 pages would
    // match too.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+") + size)),
             qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+2026\\n"))),
             qPrintable(info));
    const QString text =
        QString::fromUtf8(popplerOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}));
    for (const char* month : {"January", "February", "March", "April", "May", "June", "July",
                              "August", "September", "October", "November", "December"})
        QVERIFY2(text.contains(QLatin1String(month)),
                 qPrintable(month + QStringLiteral(" is missing:\n") + text));
    QVERIFY2(text.contains(QStringLiteral("2026")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Expo")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Secret")), "an unselected calendar was printed");

    // Readable at arm's length: labels and day numbers of 8 points or more, month names of
    // 14, the year of 24 (a word's box is about its font's size high).
    const QString boxes = QString::fromUtf8(popplerOutput(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
    const QRectF gala = wordBox(boxes, QStringLiteral("Gala"));
    QVERIFY2(gala.height() >= 8, qPrintable(QStringLiteral("label %1 pt").arg(gala.height())));
    QVERIFY(wordBox(boxes, QStringLiteral("28")).height() >= 8);
    QVERIFY(wordBox(boxes, QStringLiteral("August")).height() >= 14);
    QVERIFY(wordBox(boxes, QStringLiteral("2026")).height() >= 24);

    const QString prefix = m_dir.filePath(pageSize.key());
    // With -singlefile the tool adds only ".png" to the prefix, without a page number. Its output
    // is ignored here because a failed run shows up as a null image below.
    popplerOutput(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QString::number(rasterDpi), QStringLiteral("-png"),
                   QStringLiteral("-singlefile"), path, prefix});
    const QImage image(prefix + QStringLiteral(".png"));
    QVERIFY(!image.isNull());
    // The grids fill the printable area, up to the margins and no further.
    const QRectF printable =
        QRectF(QPointF(0, 0), pageSize.sizePoints().transposed())
            .adjusted(8 * pointsPerMm, 8 * pointsPerMm, -8 * pointsPerMm, -8 * pointsPerMm);
    // For A4 the 8 mm margins take 22.7 points from each side, leaving about 797 x 550, so the ink
    // must span more than about 717 x 495.
    const QRect inked = inkedBox(image);
    QVERIFY2(inked.width() > 0.9 * printable.width() && inked.height() > 0.9 * printable.height(),
             qPrintable(QStringLiteral("inked %1 x %2 of %3 x %4")
                            .arg(inked.width())
                            .arg(inked.height())
                            .arg(printable.width())
                            .arg(printable.height())));
    // One pixel of slack on each side allows for rounding and smoothed edges at the margin.
    QVERIFY(printable.adjusted(-1, -1, 1, 1).contains(QRectF(inked)));
    // The emoji is drawn in colour just left of its label's title.
    const QRect emojiSlot(qFloor(gala.left() - gala.height() * 1.6), qFloor(gala.top()),
                          qCeil(gala.height() * 1.6), qCeil(gala.height()));
    QVERIFY2(holdsPartyColours(image, emojiSlot), "the emoji is missing from the label");
}

// The name keeps the files of different rows apart. A write failure is returned as text, which
// then fails the caller's check for an expected word.
QString TestYearPagePrinter::pdfText(const YearPagePrinter::Page& page, const QString& name) {
    const QByteArray pdf = YearPagePrinter::renderPdf(page);
    const QString path = m_dir.filePath(name + QStringLiteral(".pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return QStringLiteral("not written");
    file.close();
    return QString::fromUtf8(
        popplerOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}));
}

void TestYearPagePrinter::weekNumbersArePrintedWhenShown_data() {
    QTest::addColumn<bool>("shown");
    QTest::newRow("off") << false;
    QTest::newRow("on") << true;
}

void TestYearPagePrinter::weekNumbersArePrintedWhenShown() {
    QFETCH(bool, shown);
    // The page takes the flag from the settings store, as the print action makes it.
    StoresFixture fixture;
    // The setting has to be stored before pageOf builds the page from the stores.
    TestSupport::await(fixture.settings().setShowWeekNumbers(shown));
    YearPagePrinter::Page page =
        YearPagePrinter::pageOf(*fixture.stores, 2026, QPageSize(QPageSize::A4));
    QCOMPARE(page.weekNumbers, shown);
    // Only the sample content is replaced; the week number flag and page size stay as pageOf set
    // them.
    page.calendars = m_page.calendars;
    page.selectedCalendarIds = m_page.selectedCalendarIds;
    page.events = m_page.events;
    const QString text = pdfText(page, shown ? QStringLiteral("weeks") : QStringLiteral("plain"));
    // This guards the "off" row: an error text holds no week numbers either and would otherwise
    // pass the check below. There the text is split at whitespace, so a week counts only as a word
    // of its own.
    QVERIFY2(text.contains(QLatin1String("December")), qPrintable(text));
    // No day is numbered beyond 31: these can only be weeks (28 December 2026 is in week 53).
    for (const char* week : {"32", "40", "53"})
        QVERIFY2(
            text.split(QRegularExpression(QStringLiteral("\\s+"))).contains(QLatin1String(week)) ==
                shown,
            week);
}

// The screen may be dark; what goes on paper is not.
void TestYearPagePrinter::paperIsLightInTheDarkTheme() {
    const auto pageImage = [&] {
        QImage image(842, 595, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so without the fill any spot left unpainted could
        // differ between the two images.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        YearPagePrinter::paint(painter, QRectF(image.rect()), m_page);
        return image;
    };
    const QImage light = pageImage();
    auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
    Theme::apply(app, Theme::Palette::dark);
    const QImage underDark = pageImage();
    // Light is restored before the comparison because a failing QVERIFY returns at once and would
    // leave the application dark.
    Theme::apply(app, Theme::Palette::light);
    QVERIFY(light == underDark);
    // The addresses are compared, so this asks whether the current palette is the light object
    // itself.
    QCOMPARE(&Theme::palette(), &Theme::Palette::light);
}

// The test class is declared in a .cpp file, so its generated moc code has to be included here,
// after the class.
QTEST_MAIN(TestYearPagePrinter)
#include "tst_year_page_printer.moc"
