// Speed of the year view with 10,000 events (1,000 of them multi-day), all calendars shown,
// at 1200 x 800 with three columns: a rebuild after a store notification, one painted
// frame, scrolling, and a hover repaint. Prints medians and worst cases in milliseconds.
#include <app/main.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/settings_provider.h>
#include <app/providers/store_scope.h>
#include <app/ui/style/theme.h>
#include <app/utils/clock.h>
#include <app/utils/heap_setup.h>
#include <app/year_view/month_grid.h>
#include <app/year_view/year_calendar.h>
#include <app/year_view/year_column_layout.h>
#include <bench/bench_mode.h>
#include <bench/bench_setup.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextStream>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

constexpr int eventCount = 10000;
constexpr int multiDayCount = 1000;
const int samples = benchRounds(60);

using BenchSetup::Sample;
using BenchSetup::timeMs;

// Wall and processor time are ranked separately, so the two medians, or the two worst values, may
// come from different rounds.
struct Figures {
    double median = 0;
    double worst = 0;
    double cpuMedian = 0;
    double cpuWorst = 0;
};

// Needs at least one sample. For an even count the median is the upper of the two middle values:
// index 30 of 60.
Figures figures(const QList<Sample>& taken) {
    QList<double> wall, cpu;
    for (const Sample& sample : taken) {
        wall << sample.wall;
        cpu << sample.cpu;
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall.at(wall.size() / 2), wall.last(), cpu.at(cpu.size() / 2), cpu.last()};
}

// Events spread over last year and this year (the loaded months), a few far beyond.
QList<EventModel> sampleEvents(const QStringList& calendarIds) {
    // Emojis, colors and calendars are each picked by i modulo the length of their list. As the
    // lengths differ, the combinations vary from event to event.
    static const QStringList emojis = {"🎉", "💼", "✈️", "🏃", "🍽️", "📚", "🎵", "🩺"};
    static const QStringList colors = {"#6f97b8", "#806d8c", "#83b7b8", "#90a583", "",
                                       "#d4a373", "#c8a5b3", "#a39088", "#deb168", ""};
    // The fixed seed gives the same events on each run, so that figures stay comparable.
    QRandomGenerator random(42);
    const QDate first(2024, 1, 1);
    QList<EventModel> events;
    for (int i = 0; i < eventCount; ++i) {
        EventModel event;
        event.title = QStringLiteral("Event number %1").arg(i);
        event.emoji = emojis.at(i % emojis.size());
        event.calendarId = calendarIds.at(i % calendarIds.size());
        event.categoryColor = colors.at(i % colors.size());
        // Adds 0 to 729 days, so starts fall between January 1, 2024 and December 30, 2025.
        const QDate start = first.addDays(random.bounded(730));
        QDate end = start;
        // The first 10 events begin 40 years before the drawn day and end 60 years after it, a
        // span of a century across all loaded months. The other 990 end 1 to 13 days after their
        // start. Only these draw a second random number, so another multiDayCount also shifts the
        // start days of the events that follow.
        if (i < multiDayCount)
            end = i < 10 ? start.addYears(60) : start.addDays(1 + random.bounded(13));
        event.dateStart = DateProps::fromDateTime(i < 10 ? start.addYears(-40) : start);
        event.dateEnd = DateProps::fromDateTime(end);
        events << event;
    }
    return events;
}

} // namespace

int main(int argc, char** argv) {
    useOneHeap(); // as the program does
    // Has to come before the application and the backend, which would otherwise have settled on
    // their temporary folder already.
    BenchSetup::keepDataInMemory();
    QApplication app(argc, argv);
    Theme::apply(app);
    // Today is pinned inside the year shown, so the figures do not depend on the day of the run.
    Clock::setFixed(QDateTime(QDate(2025, 3, 15), QTime(10, 0)));
    QTextStream out(stdout);

    BackendFixture backend(BackendFixture::Seen::Directly);
    const BenchSetup::User account = BenchSetup::signUpWithCalendars(backend);
    const QString& user = account.id;
    const QStringList& calendarIds = account.calendarIds;
    QElapsedTimer setup;
    setup.start();
    // A copy of each event, because the owner is filled in only here. Each write is awaited before
    // the next one starts.
    for (EventModel event : sampleEvents(calendarIds)) {
        event.userId = user;
        TestSupport::await(backend.storage().add(EventModel::collection, event.toMap()));
    }
    out << "stored " << eventCount << " events in " << setup.elapsed() << " ms\n";

    StoreScope stores(backend.registry());
    stores.events().listenToEvents();
    stores.calendars().listenToCalendars();
    // Both lists fill while the event loop turns. Measuring earlier would time a view with only
    // part of the events.
    TestSupport::waitUntil(
        [&] {
            return stores.events().events().size() == eventCount &&
                   stores.calendars().calendars().size() == calendarIds.size();
        },
        60000);
    stores.events().setSelectedCalendars(calendarIds);

    QWidget window;
    auto* view = new DesktopYearCalendar(stores.events(), stores.calendars(), stores.settings(),
                                         2025, &window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window.resize(1200, 800);
    window.show();
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    // The bar leaves 0 once the shown view has been laid out and has scrolled away from its top;
    // sizes and positions are read only after that.
    TestSupport::waitUntil([&] { return bar->value() > 0; });
    // Kept from before the scrolling, for the count of loaded months in the last line.
    const QList<MonthData> months = view->months();
    const int columns = YearColumnLayout::columnsFor(view->width());
    out << "view " << view->width() << " x " << view->height() << ", " << columns << " columns, "
        << view->eventsByDate().shownCount() << " events indexed\n";

    // Frames are painted into this image, so their time does not include the window system's part.
    QImage frame(view->size(), QImage::Format_ARGB32_Premultiplied);
    const auto paintFrame = [&] { view->render(&frame); };
    paintFrame(); // warm the text caches once, as the first frame on screen does

    // A store notification that changed nothing the view shows.
    QList<Sample> rebuilds, firstFrames;
    for (int i = 0; i < samples; ++i) {
        // Checks that one notification leads to exactly one rebuild. A mismatch is printed, but
        // the sample still counts.
        const int before = view->rebuildCount();
        rebuilds << timeMs([&] {
            emit stores.events().changed();
            // The view answers the signal with a queued call. Delivering it here, inside the timed
            // work, makes the sample cover the rebuild and not just the posting of it.
            QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);
        });
        if (view->rebuildCount() != before + 1)
            out << "rebuild did not run once\n";
        // Timed apart from the plain frames below, as this one has to paint from freshly built
        // data.
        firstFrames << timeMs(paintFrame);
    }
    // Another selection: the toggled calendar's events enter or leave the day index.
    QList<Sample> fullBuilds;
    // All calendars but the last, so that switching between the two lists moves one calendar's
    // events.
    const QStringList fewer = calendarIds.mid(0, calendarIds.size() - 1);
    for (int i = 0; i < samples; ++i)
        fullBuilds << timeMs([&] {
            // Even rounds drop the last calendar and odd ones bring it back, so each round is a
            // real change of the selection.
            stores.events().setSelectedCalendars(i % 2 == 0 ? fewer : calendarIds);
            QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);
        });
    // With an odd number of rounds, as the 3 of short mode, the loop ends on the smaller
    // selection. Restoring it and delivering the queued call here keeps that rebuild out of the
    // first frame below.
    stores.events().setSelectedCalendars(calendarIds);
    QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);
    QList<Sample> frames;
    for (int i = 0; i < samples; ++i)
        frames << timeMs(paintFrame);

    // Scrolling: 100 steps of 120 pixels, each with its frame (loading months as it goes).
    QList<Sample> scrollSteps;
    // Always 100 steps, in short mode too. The bar stops at its maximum, so a step there would
    // paint without moving.
    for (int i = 0; i < 100; ++i)
        scrollSteps << timeMs([&] {
            bar->setValue(bar->value() + 120);
            paintFrame();
        });

    // Hover from day to day: the two cells' repaint.
    DesktopMonthGrid* grid = view->gridFor({2025, 3});
    // The steps above have moved the view on, so March is brought back into sight before its cells
    // are painted.
    view->scrollArea()->ensureWidgetVisible(grid);
    // Read after the scrolling, so that the difference printed at the end counts only index builds
    // during the hover rounds.
    const int indexBuilds = view->indexBuildCount();
    QList<Sample> hovers;
    for (int i = 0; i < samples; ++i) {
        // Days 3 to 22, with the next day up to 23, which all exist in March.
        const int day = 3 + i % 20;
        // Cell rectangles are fractional; toAlignedRect rounds them outward, so that pixels
        // covered in part are repainted as well.
        const QRegion cells = QRegion(grid->gridLayout().cellRect(day).toAlignedRect()) +
                              QRegion(grid->gridLayout().cellRect(day + 1).toAlignedRect());
        // Made outside the timed work, so that allocating the image is not measured.
        QImage cellsImage(grid->size(), QImage::Format_ARGB32_Premultiplied);
        hovers << timeMs([&] { grid->render(&cellsImage, QPoint(), cells); });
    }

    // The budget is only text to read beside the figures; nothing here compares against it.
    const auto line = [&](const char* what, Figures f, const char* budget) {
        out << QString::asprintf("%-40s median %6.2f  worst %6.2f  | cpu median %6.2f  worst "
                                 "%6.2f  (ms; %s)\n",
                                 what, f.median, f.worst, f.cpuMedian, f.cpuWorst, budget);
    };
    line("rebuild after a store notification", figures(rebuilds), "median < 4");
    line("frame right after a rebuild", figures(firstFrames), "no budget");
    line("rebuild after another selection", figures(fullBuilds), "no budget");
    line("frame of the visible year view", figures(frames), "median < 8");
    line("scroll step of 120 px with its frame", figures(scrollSteps), "median < 8, worst < 16");
    line("hover: repaint of two cells", figures(hovers), "no budget");
    out << "months loaded after scrolling: " << view->months().size() << " (from " << months.size()
        << "); index builds during hover: " << view->indexBuildCount() - indexBuilds << "\n";
    return 0;
}
