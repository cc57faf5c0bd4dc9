// Fills a data folder as a long-time user leaves it: one signed-in account, three calendars
// besides "Primary", `count` events spread over last year, this year and next year (one in
// five lasting several days), and the first-run guide done. The start-up benchmark opens the
// real program on a copy of it.
//
// Usage: lumera_seed <data folder> [count]

#include <app/models/calendar_model.h>
#include <app/models/event_model.h>
#include <app/onboarding/first_run_setup.h>
#include <app/providers/store_scope.h>
#include <app/services/auth_service.h>
#include <app/services/document_database.h>
#include <app/services/plugin_registry.h>
#include <platform/backend.h>
#include <tests/support/test_support.h>

#include <QApplication>
#include <QRandomGenerator>
#include <cstdio>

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

EventModel event(const QString& userId, const QStringList& calendarIds, int n,
                 QRandomGenerator& random) {
    const QDate first(QDate::currentDate().year() - 1, 1, 1);
    const QDate start = first.addDays(random.bounded(3 * 365));
    EventModel model;
    model.userId = userId;
    model.title = QStringLiteral("Event %1").arg(n);
    model.calendarId = calendarIds[n % calendarIds.size()];
    model.dateStart = DateProps::fromDateTime(start);
    model.dateEnd =
        DateProps::fromDateTime(n % 5 == 0 ? start.addDays(1 + random.bounded(4)) : start);
    return model;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv); // the first-run flag lives in the preferences, as in the program
    QApplication::setApplicationName(QStringLiteral("Lumera"));
    QApplication::setOrganizationName(QStringLiteral("Lumera"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: lumera_seed <data folder> [count]\n");
        return 2;
    }
    const int count = argc > 2 ? QByteArray(argv[2]).toInt() : 10000;
    PluginRegistry registry;
    Backend backend(QString::fromLocal8Bit(argv[1]), registry);
    if (!registry.startupError().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(registry.startupError()));
        return 1;
    }
    auto* auth = registry.get<AuthService>(PluginRegistry::AuthName);
    auto* database = registry.get<DocumentDatabase>(PluginRegistry::DocumentDatabaseName);
    TestSupport::await(auth->createUserWithEmailAndPassword(email, password));
    const QString userId = auth->currentUser()->uid;
    const QStringList calendarIds = addCalendars(*database, userId);
    QRandomGenerator random(20261215);
    for (int n = 0; n < count; ++n)
        TestSupport::await(
            database->add(EventModel::collection, event(userId, calendarIds, n, random).toMap()));
    StoreScope stores(registry);
    TestSupport::await(FirstRunSetup::markComplete(stores));
    std::printf("seeded %d events for %s\n", count, qPrintable(userId));
    return 0;
}
