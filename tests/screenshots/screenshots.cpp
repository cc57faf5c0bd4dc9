/*
 * Holds the registered scenes and turns widgets into PNG files, counting each save as written or
 * failed so that the program can report the result at its end.
 */
#include "screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QWidget>

std::vector<Screenshots::Scene>& Screenshots::scenes() {
    // A local static is built on first use, so scenes registered by static initialisers in other
    // files find the list ready, whatever order they run in.
    static std::vector<Scene> all;
    return all;
}

void Screenshots::settle(int msecs) {
    QTest::qWait(msecs);
}

void Screenshots::capture(QWidget* widget, const QString& name, int width, int height) {
    // A widget that is already visible keeps its size; width and height then have no effect.
    if (!widget->isVisible()) {
        widget->resize(width, height);
        widget->show();
    }
    settle();
    const QString path = QDir(m_folder).filePath(name + m_suffix + QStringLiteral(".png"));
    if (widget->grab().save(path))
        ++m_count;
    else
        ++m_failures;
}
