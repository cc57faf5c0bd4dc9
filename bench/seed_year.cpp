// Fills a data folder as a long-time user leaves it: one signed-in account, three calendars
// besides "Primary", `count` events spread over last year, this year and next year (one in
// five lasting several days), `history` more spread over the 40 years before, `series` yearly
// series (birthdays) begun in the 60 years before, and the first-run guide done. The start-up
// benchmark opens the real program on a copy of it.
//
// Usage: lumera_seed <data folder> [count] [--history N] [--series N]

#include <app/models/calendar_model.h>
#include <app/models/event_model.h>
#include <app/onboarding/first_run_setup.h>
#include <app/providers/store_scope.h>
#include <app/services/auth_service.h>
#include <app/services/document_database.h>
#include <app/services/plugin_registry.h>
#include <app/services/recurrence_expansion.h>
#include <app/services/recurrence_rule.h>
#include <platform/backend.h>
#include <platform/sqlite/sqlite_document_store.h>
#include <tests/support/test_support.h>

#include <QApplication>
#include <QRandomGenerator>
#include <cstdio>
#include <optional>

namespace {

const QString email = QStringLiteral("bench@example.com");
const QString password = QStringLiteral("Correct-horse-7");

QStringList addCalendars(DocumentDatabase& database, const QString& userId) {
    const struct {
        const char* name;
        const char* emoji;
        const char* color;
    } calendars[] = {
        {"Work", "💼", "#2196F3"}, {"Travel", "✈️", "#FF9800"}, {"Family", "🏠", "#9C27B0"}};
    QStringList ids{CalendarModel::primaryId};
    int order = 0;
    for (const auto& c : calendars) {
        CalendarModel calendar;
        calendar.ownerId = userId;
        calendar.name = QString::fromUtf8(c.name);
        calendar.emoji = QString::fromUtf8(c.emoji);
        calendar.color = QString::fromUtf8(c.color);
        calendar.order = order++;
        ids.append(TestSupport::await(database.add(CalendarModel::collection, calendar.toMap())));
    }
    return ids;
}

constexpr int recentYears = 3;
constexpr int historyYears = 40;
constexpr int seriesYears = 60;
constexpr int eventsPerTransaction = 200000;
constexpr int idLength = 20;

// Events of `days` days from `first` on.
EventModel event(const QString& userId, const QStringList& calendarIds, int n, QDate first,
                 int days, QRandomGenerator& random) {
    const QDate start = first.addDays(random.bounded(days));
    EventModel model;
    model.userId = userId;
    model.title = QStringLiteral("Event %1").arg(n);
    model.calendarId = calendarIds[n % calendarIds.size()];
    model.dateStart = DateProps::fromDateTime(start);
    model.dateEnd =
        DateProps::fromDateTime(n % 5 == 0 ? start.addDays(1 + random.bounded(4)) : start);
    return model;
}

// A yearly series on a day of its first year, stored as the app stores one (endless).
EventModel yearlySeries(const QString& userId, const QStringList& calendarIds, int n, QDate first,
                        QRandomGenerator& random) {
    EventModel model = event(userId, calendarIds, n, first, seriesYears * 365, random);
    model.title = QStringLiteral("Birthday %1").arg(n);
    model.dateEnd = model.dateStart;
    model.extras.edit().repeat.rule = RecurrenceRule::yearly;
    model.extras.edit().repeat.lastDay = RecurrenceExpansion::lastDay(model);
    return model;
}

QString documentId(QRandomGenerator& random) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id(idLength, Qt::Uninitialized);
    for (QChar& c : id)
        c = QLatin1Char(alphabet[random.bounded(int(sizeof alphabet - 1))]);
    return id;
}

struct Arguments {
    QString dataDir;
    int count = 10000;
    int history = 0;
    int series = 0;
};

std::optional<Arguments> parse(const QStringList& args) {
    Arguments parsed;
    QStringList positional;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--history") && i + 1 < args.size())
            parsed.history = args[++i].toInt();
        else if (args[i] == QStringLiteral("--series") && i + 1 < args.size())
            parsed.series = args[++i].toInt();
        else
            positional.append(args[i]);
    }
    if (positional.isEmpty() || positional.size() > 2)
        return std::nullopt;
    parsed.dataDir = positional[0];
    if (positional.size() > 1)
        parsed.count = positional[1].toInt();
    return parsed;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv); // the first-run flag lives in the preferences, as in the program
    QApplication::setApplicationName(QStringLiteral("Lumera"));
    QApplication::setOrganizationName(QStringLiteral("Lumera"));
    const std::optional<Arguments> args = parse(QApplication::arguments());
    if (!args) {
        std::fprintf(stderr,
                     "usage: lumera_seed <data folder> [count] [--history N] [--series N]\n");
        return 2;
    }
    PluginRegistry registry;
    Backend backend(args->dataDir, registry);
    if (!registry.startupError().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(registry.startupError()));
        return 1;
    }
    auto* auth = registry.get<AuthService>(PluginRegistry::AuthName);
    auto* database = registry.get<DocumentDatabase>(PluginRegistry::DocumentDatabaseName);
    TestSupport::await(auth->createUserWithEmailAndPassword(email, password));
    const QString userId = auth->currentUser()->uid;
    const QStringList calendarIds = addCalendars(*database, userId);
    StoreScope stores(registry);
    TestSupport::await(FirstRunSetup::markComplete(stores));

    // The events go in large transactions on a connection of their own: one write per event
    // would take minutes for a million.
    SqliteDocumentStore store(backend.databasePath());
    // Room in memory for a whole transaction: a page written out before its commit is written
    // again.
    store.connection().exec("PRAGMA cache_size = -1048576");
    // The index of field values is built again once all events are in: a single sort instead of
    // eight million inserts in random places. Its own definition is kept to build it again.
    const std::string valueIndex =
        store.connection()
            .execAndGet("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = "
                        "'fields_by_value'")
            .getString();
    store.connection().exec("DROP INDEX fields_by_value");
    QRandomGenerator random(20261215);
    const QDate recentFirst(QDate::currentDate().year() - 1, 1, 1);
    const QDate historyFirst = recentFirst.addYears(-historyYears);
    const QDate seriesFirst = recentFirst.addYears(-seriesYears);
    const int total = args->count + args->history + args->series;
    QList<DocumentSnapshot> batch;
    for (int n = 0; n < total; ++n) {
        const bool recent = n < args->count;
        const bool history = !recent && n < args->count + args->history;
        const EventModel model =
            recent    ? event(userId, calendarIds, n, recentFirst, recentYears * 365, random)
            : history ? event(userId, calendarIds, n, historyFirst,
                              int(historyFirst.daysTo(recentFirst)), random)
                      : yearlySeries(userId, calendarIds, n, seriesFirst, random);
        batch.append({documentId(random), model.toMap()});
        if (batch.size() == eventsPerTransaction || n == total - 1) {
            store.addAll(EventModel::collection, batch);
            batch.clear();
        }
    }
    // A cache smaller than the index lets the sort work in parts, on a thread each.
    store.connection().exec("PRAGMA cache_size = -65536");
    store.connection().exec("PRAGMA threads = 2");
    store.connection().exec(valueIndex);
    std::printf("seeded %d events (%d of them history, %d yearly series) for %s\n", total,
                args->history, args->series, qPrintable(userId));
    return 0;
}
