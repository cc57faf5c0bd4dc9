#pragma once

#include <QString>
#include <functional>
#include <vector>

class QWidget;

// Collects the scenes that `make screenshots` renders. Each screen's file registers its
// scenes with LUMERA_SCREENSHOT_SCENE, so that adding a screen touches no shared file.
class Screenshots {
public:
    using Scene = std::function<void(Screenshots&)>;

    explicit Screenshots(QString folder)
        : m_folder(std::move(folder)) {}

    // Shows `widget` at the given size, lets queued work and layouts settle, and writes
    // <name><suffix>.png.
    void capture(QWidget* widget, const QString& name, int width = 1200, int height = 800);
    void settle(int msecs = 50);
    // Added to every name from now on: "_dark" while the scenes run in the dark theme.
    void setSuffix(QString suffix) { m_suffix = std::move(suffix); }

    int count() const { return m_count; }
    int failures() const { return m_failures; }

    static std::vector<Scene>& scenes();
    static bool add(Scene scene) {
        scenes().push_back(std::move(scene));
        return true;
    }

private:
    QString m_folder;
    QString m_suffix;
    int m_count = 0;
    int m_failures = 0;
};

#define LUMERA_SCREENSHOT_CONCAT2(a, b) a##b
#define LUMERA_SCREENSHOT_CONCAT(a, b) LUMERA_SCREENSHOT_CONCAT2(a, b)
#define LUMERA_SCREENSHOT_SCENE(fn)                                                                \
    static const bool LUMERA_SCREENSHOT_CONCAT(registered_, __LINE__) = Screenshots::add(fn)
