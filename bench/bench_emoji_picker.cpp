// Time to open the emoji popup with every emoji available and paint its first frame,
// and the cost of a scroll frame in its grid. Target: open in under 100 ms.
//
// Each figure is the median of several runs, as wall-clock time and as the UI thread's
// CPU time (which other processes on a busy machine do not inflate).
#include <app/ui/emoji/emoji_glyph_cache.h>
#include <app/ui/emoji/emoji_grid_view.h>
#include <app/ui/emoji/emoji_picker.h>
#include <app/ui/emoji/emoji_picker_dialog.h>
#include <app/ui/overlay_host.h>
#include <app/ui/style/theme.h>
#include <bench/bench_mode.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTextStream>
#include <algorithm>
#include <ctime>

namespace {

const int runs = benchRounds(15);
constexpr double openTargetMs = 100;
constexpr int idleMs = 400; // a person takes longer than this to reach for the emoji

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Cost {
    double wallMs = 0;
    double cpuMs = 0;
};

class Stopwatch {
public:
    Stopwatch()
        : m_cpu(threadCpuMs()) {
        m_wall.start();
    }
    Cost elapsed() const { return {m_wall.nsecsElapsed() / 1e6, threadCpuMs() - m_cpu}; }

private:
    QElapsedTimer m_wall;
    double m_cpu;
};

struct Medians {
    QList<double> wall, cpu;
    void add(Cost cost) {
        wall.append(cost.wallMs);
        cpu.append(cost.cpuMs);
    }
    static double median(QList<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    Cost value() const { return {median(wall), median(cpu)}; }
};

QString describe(Cost cost) {
    return QStringLiteral("%1 ms (CPU %2 ms)")
        .arg(cost.wallMs, 0, 'f', 1)
        .arg(cost.cpuMs, 0, 'f', 1);
}

struct Window {
    QWidget root;
    EmojiPickerPopup* popup = nullptr;

    Window() {
        root.resize(1200, 800);
        new OverlayHost(&root);
        root.show();
        if (!QTest::qWaitForWindowExposed(&root))
            qFatal("the window did not show");
    }

    // A new owner of the popup, as when the event dialog opens.
    void newPopup() {
        delete popup;
        auto* label = new QLabel(QStringLiteral("📅"));
        label->setFont(Theme::font(32));
        popup = new EmojiPickerPopup(
            label, [](const QString&) {}, nullptr, &root);
        popup->setGeometry(100, 100, 48, 48);
        popup->show();
    }

    // Opens the popup and paints the window's next frame.
    Cost open() {
        Stopwatch watch;
        popup->openPicker();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        root.repaint();
        return watch.elapsed();
    }

    void close() {
        popup->closePicker();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The grid of the open popup, found the way a user reaches it: on the window's top layer.
    EmojiGridView* grid() const {
        return OverlayHost::of(popup)->top()->content()->findChild<EmojiGridView*>(
            QStringLiteral("EmojiGrid"));
    }

    // Lets idle time draw the glyphs still missing in the view.
    Cost completeView() const {
        Stopwatch watch;
        if (!QTest::qWaitFor([this] { return grid()->glyphsReady(); }, 5000))
            qWarning("the view was not complete after 5 s");
        return watch.elapsed();
    }

    // Moves the grid by `pixels` and paints the grid's frame.
    Cost scrollBy(int pixels) {
        QScrollBar* bar = grid()->verticalScrollBar();
        Stopwatch watch;
        bar->setValue(bar->value() + pixels);
        grid()->viewport()->repaint();
        return watch.elapsed();
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Theme::apply(app);
    QTextStream out(stdout);
    Window window;

    // At once after the owner appears, first in the process: fonts not loaded yet.
    window.newPopup();
    const Cost first = window.open();
    const Cost firstComplete = window.completeView();
    window.close();

    Medians cold, warmedUp, cached, step, jump;
    for (int i = 0; i < runs; ++i) {
        EmojiGlyphCache::clear();
        window.newPopup();
        cold.add(window.open());
        window.completeView();
        window.close();
    }
    for (int i = 0; i < runs; ++i) {
        EmojiGlyphCache::clear();
        window.newPopup();
        QTest::qWait(idleMs);
        warmedUp.add(window.open());
        window.close();
    }
    for (int i = 0; i < runs; ++i) {
        cached.add(window.open());
        window.close();
    }

    // One wheel notch (three rows) with idle time between, and jumps of a page to
    // glyphs not drawn yet (a drag of the scroll bar).
    window.open();
    for (int i = 0; i < runs; ++i) {
        QTest::qWait(50);
        step.add(window.scrollBy(3 * 36));
    }
    for (int i = 0; i < runs; ++i) {
        EmojiGlyphCache::clear();
        jump.add(window.scrollBy(300));
    }

    out << "open at once, first in the process: " << describe(first)
        << "; rest of the view drawn in " << describe(firstComplete) << "\n";
    out << "open at once, no glyph drawn yet: " << describe(cold.value()) << "\n";
    out << "open " << idleMs << " ms after the owner appeared: " << describe(warmedUp.value())
        << "\n";
    out << "open again, glyphs cached: " << describe(cached.value()) << "\n";
    out << "scroll frame, one wheel notch: " << describe(step.value()) << "\n";
    out << "scroll frame, page jump to undrawn glyphs: " << describe(jump.value()) << "\n";
    const double worst = std::max({first.wallMs, cold.value().wallMs, warmedUp.value().wallMs});
    out << "target: open under " << openTargetMs << " ms: "
        << (worst < openTargetMs ? "met" : "MISSED (see the CPU times on a busy machine)") << "\n";
    return 0;
}
