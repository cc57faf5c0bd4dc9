// Expanding the held series off the UI thread, as the events store does for its window: three
// months of 10,000 yearly series begun decades before (LUMERA_BENCH_SERIES), and what a daily
// series begun in 1900 adds to them. Each round expands anew, as a window moved to new days.
#include <app/models/event_list.h>
#include <app/services/recurrence_expansion.h>
#include <app/services/recurrence_rule.h>
#include <app/services/series_occurrences.h>
#include <bench/bench_mode.h>
#include <bench/bench_setup.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>
#include <algorithm>

namespace {

const QDate first(2026, 3, 1);
const QDate last(2026, 5, 31);

// The title doubles as the id, so titles have to differ within one list for its series to keep
// distinct ids.
EventModel seriesFrom(const QString& title, QDate start, const QString& rule) {
    EventModel model;
    model.id = title;
    model.userId = QStringLiteral("bench");
    model.title = title;
    model.calendarId = QStringLiteral("general");
    model.dateStart = model.dateEnd = DateProps::fromDateTime(start);
    model.extras.edit().repeat.rule = rule;
    // This reads the finished model, so it comes after the start day and the rule are set.
    model.extras.edit().repeat.lastDay = RecurrenceExpansion::lastDay(model);
    return model;
}

// Start days run from 1 to 28, which exist in every month, and start years from 1950 to 1999. Each
// series gets its own number in the title, and with it its own id.
EventList yearlySeries(int count) {
    // A fixed seed repeats the same draws on each run, so that figures can be compared between
    // runs.
    QRandomGenerator random(20261215);
    QList<EventModel> out;
    for (int n = 0; n < count; ++n)
        out.append(seriesFrom(
            QStringLiteral("Birthday %1").arg(n),
            QDate(1950 + random.bounded(50), 1 + random.bounded(12), 1 + random.bounded(28)),
            RecurrenceRule::yearly));
    return out;
}

// Gives the median processor time of the calling thread; `shown` is overwritten in each round and
// ends as the last round's count. Needs at least one round.
double medianMs(const EventList& records, int rounds, qsizetype& shown) {
    QList<double> taken;
    for (int i = 0; i < rounds; ++i) {
        SeriesOccurrences occurrences; // nothing kept from a round before
        taken << BenchSetup::timeMs([&] {
                     shown = occurrences.inDays(records, first, last).size();
                 }).cpu;
    }
    std::sort(taken.begin(), taken.end());
    // With 21 rounds this is index 10, with the 3 of short mode index 1: the true middle both
    // times.
    return taken.at(taken.size() / 2);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // A set variable wins over short mode too; text that is no number reads as 0 and leaves the
    // list empty.
    const int count = qEnvironmentVariableIsSet("LUMERA_BENCH_SERIES")
                          ? qEnvironmentVariableIntValue("LUMERA_BENCH_SERIES")
                          : (benchShortMode() ? 1000 : 10000);
    const int rounds = benchRounds(21);
    EventList records = yearlySeries(count);
    qsizetype shown = 0;
    const double yearly = medianMs(records, rounds, shown);
    out << QString::asprintf(
        "%-52s median %7.2f ms (%lld occurrences; informative)\n",
        qPrintable(QStringLiteral("%1 yearly series, three months").arg(count)), yearly,
        qlonglong(shown));

    EventList daily;
    daily.append(
        seriesFrom(QStringLiteral("Daily"), QDate(1900, 1, 1), QStringLiteral("FREQ=DAILY")));
    const double alone = medianMs(daily, rounds, shown);
    out << QString::asprintf("%-52s median %7.3f ms (%lld occurrences; budget < 1)\n",
                             "a daily series begun in 1900, three months", alone, qlonglong(shown));
    // Only now, since `yearly` had to be measured without the daily series.
    records.append(daily.itemAt(0));
    const double both = medianMs(records, rounds, shown);
    // A difference of two medians, so noise between the two measurements goes into it and can even
    // push it below zero.
    out << QString::asprintf("%-52s median %7.3f ms\n", "  added to the yearly series",
                             both - yearly);
    return 0;
}
