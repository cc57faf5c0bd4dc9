#include "screenshots.h"

#include <app/ui/style/theme.h>
#include <app/utils/clock.h>

#include <QApplication>
#include <QDir>
#include <QTextStream>

// Renders every screen offscreen, with a fixed clock, into the folder given as argument:
// each scene in the light theme, then again in the dark one with a "_dark" suffix.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Theme::apply(app);
    Clock::setFixed(QDateTime(QDate(2025, 3, 15), QTime(10, 0)));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    Screenshots shots(out);
    for (const auto& scene : Screenshots::scenes())
        scene(shots);
    Theme::apply(app, Theme::Palette::dark);
    shots.setSuffix(QStringLiteral("_dark"));
    for (const auto& scene : Screenshots::scenes())
        scene(shots);
    QTextStream(stdout) << shots.count() << " screenshots written to " << out << "\n";
    return shots.failures() == 0 ? 0 : 1;
}
