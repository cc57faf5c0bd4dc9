#include <app/year_view/year_page_printer.h>
#include <tests/support/test_support.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

EventModel eventOn(const QString& calendarId, const QString& title, DateProps first,
                   DateProps last) {
    EventModel event;
    event.calendarId = calendarId;
    event.title = title;
    event.categoryColor.clear();
    event.dateStart = first;
    event.dateEnd = last;
    return event;
}

// The output of a poppler tool run on `path`.
QString popplerOutput(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestYearPagePrinter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void writesTheYearOnOneLandscapePage_data();
    void writesTheYearOnOneLandscapePage();

private:
    YearPagePrinter::Page m_page;
};

void TestYearPagePrinter::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext is missing: run scripts/bootstrap");
    TestSupport::fixClock(2026, 6, 15);
    CalendarModel work;
    work.id = QStringLiteral("work");
    work.name = QStringLiteral("Work");
    work.color = QStringLiteral("#806d8c");
    m_page.year = 2026;
    m_page.calendars = {work};
    m_page.selectedCalendarIds = {QStringLiteral("work")};
    m_page.events = {eventOn("work", "Expo", {27, 3, 2026}, {2, 4, 2026}),
                     eventOn("work", "Gala", {9, 8, 2026}, {9, 8, 2026}),
                     eventOn("hidden", "Secret", {10, 8, 2026}, {10, 8, 2026})};
}

void TestYearPagePrinter::writesTheYearOnOneLandscapePage_data() {
    QTest::addColumn<QPageSize>("pageSize");
    QTest::addColumn<QString>("size");
    QTest::newRow("A4") << QPageSize(QPageSize::A4) << "842 x 595";
    QTest::newRow("Letter") << QPageSize(QPageSize::Letter) << "792 x 612";
}

void TestYearPagePrinter::writesTheYearOnOneLandscapePage() {
    QFETCH(QPageSize, pageSize);
    QFETCH(QString, size);
    YearPagePrinter::Page page = m_page;
    page.pageSize = pageSize;
    const QByteArray pdf = YearPagePrinter::renderPdf(page);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("year.pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size());
    file.close();

    const QString info = popplerOutput(QStringLiteral("pdfinfo"), {path});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+") + size)),
             qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+2026\\n"))),
             qPrintable(info));
    const QString text = popplerOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    for (const char* month : {"January", "February", "March", "April", "May", "June", "July",
                              "August", "September", "October", "November", "December"})
        QVERIFY2(text.contains(QLatin1String(month)),
                 qPrintable(month + QStringLiteral(" is missing:\n") + text));
    QVERIFY2(text.contains(QStringLiteral("Expo")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Gala")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Secret")), "an unselected calendar was printed");
}

QTEST_MAIN(TestYearPagePrinter)
#include "tst_year_page_printer.moc"
