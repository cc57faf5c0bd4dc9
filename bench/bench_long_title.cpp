// Painting with a very long stored title (20 MB, as a paste or another program could store)
// against a short one: a Timeline card list and a year-view label. Both should cost the
// same, because only the start of a title that can show is measured.
#include <app/timeline/timeline_card_list.h>
#include <app/ui/style/theme.h>
#include <app/year_view/grid_paint_cache.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

constexpr qsizetype longTitleBytes = 20 << 20;

QString titleOf(const QString& kind) {
    if (kind == QLatin1String("short"))
        return QStringLiteral("Dentist 🦷");
    if (kind == QLatin1String("card"))
        return QStringLiteral("Trip to the coast 🏖️ ")
            .repeated(10); // a little more than shows
    // Emoji and text, as a paste of a long chat would bring.
    const QString piece = QStringLiteral("Trip to the coast 🏖️ ");
    return piece.repeated(longTitleBytes / (piece.size() * 2));
}

} // namespace

class BenchLongTitle : public QObject {
    Q_OBJECT

private slots:
    void timelineCardsPaint_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("short title") << QStringLiteral("short");
        QTest::newRow("200-character title") << QStringLiteral("card");
        QTest::newRow("20 MB title") << QStringLiteral("long");
    }
    void timelineCardsPaint() {
        QFETCH(QString, kind);
        QList<TimelineEntry> entries;
        for (int i = 0; i < 20; ++i) {
            TimelineEntry entry;
            entry.event.title = titleOf(kind);
            entry.event.emoji = QStringLiteral("📅");
            entry.color = 0xFF6F97B8;
            entry.dateLine = QStringLiteral("Wed, Mar 5");
            entries.append(entry);
        }
        TimelineCardList list;
        list.resize(300, 1400);
        QImage image(list.size(), QImage::Format_ARGB32_Premultiplied);
        QBENCHMARK {
            list.setEntries(entries); // eliding happens here, as after a store change
            list.render(&image);
        }
    }

    void yearViewLabel_data() { timelineCardsPaint_data(); }
    void yearViewLabel() {
        QFETCH(QString, kind);
        const QString title = titleOf(kind);
        QBENCHMARK {
            GridPaintCache cache; // new each time: nothing is measured in advance
            const QFont& font = cache.font(11, QFont::DemiBold);
            cache.labelWidth(QStringLiteral("📅"), title, font);
            cache.label(QStringLiteral("📅"), title, font, 160);
        }
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Theme::apply(app);
    BenchLongTitle bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_long_title.moc"
