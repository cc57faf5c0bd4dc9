// Time to open the emoji popup with every emoji available and paint its first frame,
// and the cost of a scroll frame in its grid. Target: open in under 100 ms.
#include <app/utils/theme.h>
#include <app/widgets/emoji_glyph_cache.h>
#include <app/widgets/emoji_grid_view.h>
#include <app/widgets/emoji_picker.h>
#include <app/widgets/emoji_picker_dialog.h>
#include <app/widgets/overlay_host.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTextStream>
#include <algorithm>

namespace {

constexpr int runs = 15;
constexpr double openTargetMs = 100;
constexpr int idleMs = 400; // a person takes longer than this to reach for the emoji

double msSince(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    double open() {
        QElapsedTimer timer;
        timer.start();
        popup->openPicker();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        root.repaint();
        return msSince(timer);
    }

    void close() {
        popup->closePicker();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    EmojiGridView* grid() const { return popup->picker()->grid(); }

    // Lets idle time draw the rest of the view; returns how long that took.
    double completeView() const {
        QElapsedTimer timer;
        timer.start();
        if (!QTest::qWaitFor([this] { return grid()->glyphsReady(); }, 5000))
            qWarning("the view was not complete after 5 s");
        return msSince(timer);
    }

    // Moves the grid by `pixels` and paints the frame.
    double scrollBy(int pixels) {
        QScrollBar* bar = grid()->verticalScrollBar();
        QElapsedTimer timer;
        timer.start();
        bar->setValue(bar->value() + pixels);
        root.repaint();
        return msSince(timer);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Theme::apply(app);
    QTextStream out(stdout);
    Window window;

    // At once after the owner appears: nothing drawn ahead.
    window.newPopup();
    const double first = window.open();
    const double firstComplete = first + window.completeView();
    window.close();

    QList<double> cold, coldComplete, warmedUp, cached;
    for (int i = 0; i < runs; ++i) {
        EmojiGlyphCache::clear();
        window.newPopup();
        cold.append(window.open());
        coldComplete.append(cold.last() + window.completeView());
        window.close();
    }
    for (int i = 0; i < runs; ++i) {
        EmojiGlyphCache::clear();
        window.newPopup();
        QTest::qWait(idleMs);
        warmedUp.append(window.open());
        window.close();
    }
    for (int i = 0; i < runs; ++i) {
        cached.append(window.open());
        window.close();
    }

    // One wheel notch (three rows) with idle time between, and jumps of a page to
    // glyphs not drawn yet (a drag of the scroll bar).
    QList<double> step, jump;
    window.open();
    for (int i = 0; i < runs; ++i) {
        QTest::qWait(50);
        step.append(window.scrollBy(3 * 36));
    }
    for (int i = 0; i < runs; ++i) {
        EmojiGlyphCache::clear();
        jump.append(window.scrollBy(300));
    }

    out << "open at once, first in the process: " << first << " ms (view complete after "
        << firstComplete << " ms)\n";
    out << "open at once, nothing drawn ahead (median of " << runs << "): " << median(cold)
        << " ms (view complete after " << median(coldComplete) << " ms)\n";
    out << "open " << idleMs << " ms after the owner appeared (median): " << median(warmedUp)
        << " ms\n";
    out << "open again, glyphs cached (median): " << median(cached) << " ms\n";
    out << "scroll frame, one wheel notch (median): " << median(step) << " ms\n";
    out << "scroll frame, page jump to undrawn glyphs (median): " << median(jump) << " ms\n";
    const double worst = std::max({first, median(cold), median(warmedUp)});
    out << "target: open under " << openTargetMs
        << " ms: " << (worst < openTargetMs ? "met" : "MISSED") << "\n";
    return 0;
}
