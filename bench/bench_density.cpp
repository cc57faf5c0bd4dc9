// The year view under a dense load: 100,000 events (LUMERA_BENCH_DENSE) in the loaded months,
// last year and this year, over four calendars, one of them holding a quarter of them, and
// 10,000 yearly series begun decades before (LUMERA_BENCH_SERIES; 0 leaves them out). The
// real database, stores and year view in one process, shown at 1200 x 800, each figure timed
// from the user's action to the frame painted with its result:
//   the rebuild after a store notification, a calendar toggled by its digit key, every scroll
//   step of 120 px (those that load months too), deleting the large calendar, a committed
//   event update, and the peak memory of the process.
#include <app/main.h>
#include <app/providers/calendar_deletion.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/settings_provider.h>
#include <app/providers/store_scope.h>
#include <app/services/recurrence_expansion.h>
#include <app/services/recurrence_rule.h>
#include <app/ui/style/theme.h>
#include <app/utils/clock.h>
#include <app/utils/heap_setup.h>
#include <app/year_view/year_calendar.h>
#include <bench/bench_mode.h>
#include <bench/bench_setup.h>
#include <platform/sqlite/sqlite_document_store.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <optional>
#include <sys/resource.h>

namespace {

using BenchSetup::Sample;
using BenchSetup::timeMs;

struct Figures {
    double median = 0;
    double p95 = 0;
    double worst = 0;
};

Figures figures(QList<double> taken) {
    std::sort(taken.begin(), taken.end());
    const auto at = [&](double share) { return taken.at(qsizetype(share * (taken.size() - 1))); };
    return {at(0.5), at(0.95), taken.last()};
}

const QDate today(2025, 3, 15);
const QDate firstLoaded(2024, 1, 1); // the loaded months: last year and this year
constexpr int loadedDays = 731;

int eventCount() {
    const int count = qEnvironmentVariableIntValue("LUMERA_BENCH_DENSE");
    if (count > 0)
        return count;
    return benchShortMode() ? 4000 : 100000;
}

// The calendar keys as the calendar screen reads them: 1 shows all, 2 to 9 toggle one.
class KeyedWindow : public QWidget {
public:
    explicit KeyedWindow(StoreScope& stores)
        : m_stores(stores) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int index = event->key() - Qt::Key_2;
        const QList<CalendarModel>& calendars = m_stores.calendars().calendars();
        if (index < 0 || index >= calendars.size())
            return QWidget::keyPressEvent(event);
        m_stores.events().toggleCalendarSelection(calendars.at(index).id);
        event->accept();
    }

private:
    StoreScope& m_stores;
};

// Sees every paint of the year view's widgets, and notes the first one that starts once
// `shows` holds: it finishes before the event loop turn that started it returns.
class FrameWatch : public QObject {
public:
    explicit FrameWatch(QWidget& view)
        : m_view(view) {
        qApp->installEventFilter(this);
        m_wake.start(50); // wakes a waiting event loop should nothing else
    }

    // Runs `action`, then the event loop until a frame of the view that shows its result
    // has been painted; gives the time from the action to that frame (-1: never painted).
    Sample timeToFrame(const std::function<void()>& action, std::function<bool()> shows) {
        m_shows = std::move(shows);
        m_painted = false;
        const Sample taken = timeMs([&] {
            action();
            QElapsedTimer timer;
            timer.start();
            while (!m_painted && timer.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        });
        m_shows = nullptr;
        return m_painted ? taken : Sample{-1, -1};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_shows && !m_painted) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && (widget == &m_view || m_view.isAncestorOf(widget)) && m_shows())
                m_painted = true;
        }
        return false;
    }

private:
    QWidget& m_view;
    QTimer m_wake;
    std::function<bool()> m_shows;
    bool m_painted = false;
};

EventModel denseEvent(const QString& userId, const QString& calendarId, int n,
                      QRandomGenerator& random) {
    const QDate start = firstLoaded.addDays(random.bounded(loadedDays));
    EventModel model;
    model.userId = userId;
    model.title = QStringLiteral("Event %1").arg(n);
    model.calendarId = calendarId;
    model.dateStart = DateProps::fromDateTime(start);
    model.dateEnd =
        DateProps::fromDateTime(n % 5 == 0 ? start.addDays(1 + random.bounded(4)) : start);
    return model;
}

int seriesCount() {
    if (qEnvironmentVariableIsSet("LUMERA_BENCH_SERIES"))
        return qEnvironmentVariableIntValue("LUMERA_BENCH_SERIES");
    return benchShortMode() ? 500 : 10000;
}

// Begun between 1950 and 2000, never on 29 February: one occurrence in each loaded year.
EventModel yearlySeries(const QString& userId, const QString& calendarId, int n,
                        QRandomGenerator& random) {
    const QDate start(1950 + random.bounded(50), 1 + random.bounded(12), 1 + random.bounded(28));
    EventModel model;
    model.userId = userId;
    model.title = QStringLiteral("Birthday %1").arg(n);
    model.calendarId = calendarId;
    model.dateStart = model.dateEnd = DateProps::fromDateTime(start);
    model.extras.edit().repeat.rule = RecurrenceRule::yearly;
    model.extras.edit().repeat.lastDay = RecurrenceExpansion::lastDay(model);
    return model;
}

QString documentId(int n) {
    return QStringLiteral("dense%1").arg(n, 8, 10, QLatin1Char('0'));
}

// A quarter of the events in `largeId`, the rest spread over the others; in large
// transactions on a connection of their own, as the seeding program does.
void fillEvents(const QString& databasePath, const QString& userId, const QStringList& calendarIds,
                const QString& largeId, int count, int series) {
    SqliteDocumentStore store(databasePath);
    QRandomGenerator random(20261215);
    QStringList others = calendarIds;
    others.removeAll(largeId);
    QList<DocumentSnapshot> batch;
    const int total = count + series;
    for (int n = 0; n < total; ++n) {
        const QString calendarId = n < count / 4 ? largeId : others.at(n % others.size());
        const EventModel event = n < count ? denseEvent(userId, calendarId, n, random)
                                           : yearlySeries(userId, calendarId, n, random);
        batch.append({documentId(n), event.toMap()});
        if (batch.size() == 20000 || n == total - 1) {
            store.addAll(EventModel::collection, batch);
            batch.clear();
        }
    }
}

bool indexHolds(const EventsByDate& index, const QDate& day, const QString& title) {
    const EventsByDate::DayEvents events = index.on(day);
    return std::any_of(events.begin(), events.end(),
                       [&](const ShownEvent* shown) { return shown->model->title == title; });
}

long peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv) {
    useOneHeap(); // as the program does
    BenchSetup::keepDataInMemory();
    QApplication app(argc, argv);
    Theme::apply(app);
    Clock::setFixed(QDateTime(today, QTime(10, 0)));
    QTextStream out(stdout);
    const int count = eventCount();

    BackendFixture backend(BackendFixture::Seen::Directly);
    const BenchSetup::User account = BenchSetup::signUpWithCalendars(backend);
    const QString& user = account.id;
    const QStringList& calendarIds = account.calendarIds;
    const QString largeId = calendarIds.at(1);
    QElapsedTimer setup;
    setup.start();
    const int series = seriesCount();
    fillEvents(backend.databasePath(), user, calendarIds, largeId, count, series);
    out << "stored " << count << " events (" << count / 4 << " in one calendar) and " << series
        << " yearly series in " << setup.elapsed() << " ms\n";
    // Each series shows once in each of the two loaded years.
    const int shown = count + 2 * series;

    // As the calendar screen does: the view names its months before the lists start.
    StoreScope stores(backend.registry());
    KeyedWindow window(stores);
    auto* view = new DesktopYearCalendar(stores.events(), stores.calendars(), stores.settings(),
                                         today.year(), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window.resize(1200, 800);
    window.show();
    stores.events().listenToEvents();
    stores.calendars().listenToCalendars();
    stores.events().setSelectedCalendars(calendarIds);
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    const bool loaded = TestSupport::waitUntil(
        [&] {
            return view->eventsByDate().shownCount() == shown && bar->value() > 0 &&
                   stores.calendars().calendars().size() == calendarIds.size();
        },
        120000);
    if (!loaded) {
        out << "the year view never showed the " << shown << " events and occurrences\n";
        return 1;
    }
    out << "view " << view->width() << " x " << view->height() << ", "
        << view->eventsByDate().shownCount() << " events shown, peak RSS " << peakRssMb()
        << " MB after loading\n";

    FrameWatch frames(*view);
    QList<Sample> rebuilds;
    for (int i = 0; i < benchRounds(60); ++i)
        rebuilds << timeMs([&] {
            emit stores.events().changed();
            QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);
        });

    // The large calendar off and on by its key: shown again at the end.
    const int largeKey = Qt::Key_2 + int(calendarIds.indexOf(largeId));
    QList<Sample> toggles;
    for (int i = 0; i < 2 * benchRounds(10); ++i) {
        const int rebuildsBefore = view->rebuildCount();
        toggles << frames.timeToFrame([&] { QTest::keyClick(view, Qt::Key(largeKey)); },
                                      [&] { return view->rebuildCount() > rebuildsBefore; });
    }

    // An event of another calendar renamed and moved by a day, through the events store.
    const QString writtenId = documentId(count - 1);
    const auto written = [&] {
        for (const EventModel& event : stores.events().heldEvents())
            if (event.id == writtenId)
                return event;
        return EventModel();
    }();
    const long peakBeforeWrites = peakRssMb();
    QList<Sample> writes;
    for (int i = 0; i < benchRounds(50); ++i) {
        EventModel event = written;
        event.title = QStringLiteral("Written %1").arg(i);
        const QDate day = written.startDay().addDays(i % 2 == 0 ? 1 : -1);
        event.dateStart = DateProps::fromDateTime(day);
        event.dateEnd = DateProps::fromDateTime(day);
        writes << frames.timeToFrame(
            [&] { TestSupport::await(stores.events().updateEvent(writtenId, event)); },
            [&] { return indexHolds(view->eventsByDate(), day, event.title); });
    }

    // Scrolling down past the end of the list, then up past its start: both load months.
    const long peakBeforeScrolling = peakRssMb();
    QList<Sample> scrollSteps;
    const qsizetype monthsBefore = view->months().size();
    const int indexBuildsBefore = view->indexBuildCount();
    const auto scroll = [&](int step, int steps) {
        for (int i = 0; i < benchRounds(steps); ++i)
            scrollSteps << frames.timeToFrame([&] { bar->setValue(bar->value() + step); },
                                              [] { return true; });
    };
    scroll(120, 100);
    scroll(-120, 150);
    const qsizetype monthsLoaded = view->months().size() - monthsBefore;
    const int scrollIndexBuilds = view->indexBuildCount() - indexBuildsBefore;

    // The large calendar deleted as its dialog's confirmation does, timed to the first frame
    // without its events; the deletion finishes after that frame (timed to its commit too),
    // then it is put back.
    const long peakBeforeDeleting = peakRssMb();
    QList<Sample> deletions;
    QList<Sample> deletionCommits;
    for (int i = 0; i < benchRounds(5); ++i) {
        const int shownBefore = view->eventsByDate().shownCount();
        WriteBatch restore;
        deletionCommits << timeMs([&] {
            std::optional<QCoro::Task<WriteBatch>> deletion;
            deletions << frames.timeToFrame(
                [&] {
                    deletion.emplace(
                        deleteCalendarFromView(stores.calendars(), stores.events(), largeId));
                },
                [&] { return view->eventsByDate().shownCount() <= shownBefore - count / 4; });
            restore = TestSupport::await(std::move(*deletion));
        });
        TestSupport::await(stores.calendars().restoreDeleted(restore));
        stores.events().ensureCalendarSelected(largeId);
        TestSupport::waitUntil([&] { return view->eventsByDate().shownCount() == shownBefore; },
                               60000);
    }

    const auto line = [&](const char* what, const QList<Sample>& taken, const char* budget) {
        QList<double> wall, cpu;
        for (const Sample& sample : taken) {
            if (sample.wall < 0)
                out << what << ": a result never reached the screen\n";
            wall << sample.wall;
            cpu << sample.cpu;
        }
        const Figures w = figures(wall);
        const Figures c = figures(cpu);
        out << QString::asprintf("%-42s median %6.2f p95 %6.2f worst %6.2f | cpu median %6.2f "
                                 "p95 %6.2f worst %6.2f (ms; %s)\n",
                                 what, w.median, w.p95, w.worst, c.median, c.p95, c.worst, budget);
    };
    line("rebuild after a store notification", rebuilds, "median < 2");
    line("calendar toggled by its key, to the frame", toggles, "< 33");
    line("committed write, to the frame", writes, "p95 < 16");
    line("scroll step of 120 px, to the frame", scrollSteps, "worst < 16");
    line("calendar of a quarter deleted, to the frame", deletions, "< 100");
    line("calendar of a quarter deleted, to its commit", deletionCommits, "after the frame");
    out << "scrolling loaded " << monthsLoaded << " months and built the day index "
        << scrollIndexBuilds << " times\n";
    out << "peak RSS " << peakRssMb() << " MB (budget < 150); before the writes "
        << peakBeforeWrites << ", before scrolling " << peakBeforeScrolling << ", before deleting "
        << peakBeforeDeleting << "\n";
    return 0;
}
