#include "accessibility_setup.h"
#include "desktop_dialogs.h"
#include "main_window.h"
#include "program_options.h"
#include "quit_on_termination.h"
#include "restore_command.h"
#include "single_instance.h"
#include "ui_probe.h"

#include <app/main.h>
#include <app/providers/store_scope.h>
#include <app/services/desktop_appearance.h>
#include <app/services/plugin_registry.h>
#include <app/ui/button_keys.h>
#include <app/ui/style/theme.h>
#include <app/ui/style/theme_chooser.h>
#include <app/utils/heap_setup.h>
#include <platform/backend.h>
#include <platform/server_choice.h>

#include <QApplication>

namespace {

void nameProgram() {
    QCoreApplication::setApplicationName(QStringLiteral("Lumera"));
    QCoreApplication::setOrganizationName(QStringLiteral("Lumera"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMERA_VERSION));
}

// A task from the command line: it answers and exits without a window.
int runTask(const QCoreApplication& app, ProgramOptions& options) {
    options.process(app);
    const QString dataDir = options.dataDir();
    if (const std::optional<int> status = RestoreCommand::runIfAsked(options.parser(), dataDir))
        return *status;
    return options.tasks().run(dataDir);
}

int runWindow(QApplication& app, ProgramOptions& options) {
    QApplication::setDesktopFileName(QStringLiteral("lumera"));
    QApplication::setQuitOnLastWindowClosed(false);
    options.process(app);
    const QString dataDir = options.dataDir();
    // A task seen only now, once the application took its own arguments (-platform ...).
    if (RestoreCommand::isAsked(options.parser()) || options.tasks().isRequested())
        return runTask(app, options);

    SingleInstance instance(dataDir);
    if (instance.notifyRunningInstance())
        return 0;
    instance.listen();
    // Before the data is opened: a logout during the start still quits through the backup.
    QuitOnTermination termination;

    Theme::apply(app);
    ButtonKeys::install();
    setupAccessibility();
    PluginRegistry registry;
    Backend backend(dataDir, ServerChoice::chosen(options.parser()), registry);
    auto* root = new MyApp(registry);
    if (StoreScope* stores = root->stores())
        new ThemeChooser(app, stores->settings(),
                         registry.get<DesktopAppearance>(PluginRegistry::DesktopAppearanceName),
                         root);
    MainWindow window(root);
    UiProbe::fromEnvironment(window, *root); // owned by the window, when asked for
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, &MainWindow::reopen);
    QObject::connect(&window, &MainWindow::calendarFilesDropped, root, &MyApp::importCalendarFiles);
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    useOneHeap();
    ProgramOptions options;
    switch (options.needs(argc, argv)) {
    case ProgramOptions::Needs::Terminal: {
        QCoreApplication app(argc, argv);
        nameProgram();
        return runTask(app, options);
    }
    case ProgramOptions::Needs::Painting: {
        // The year view's own month widgets draw the page, into a file, never on a screen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        nameProgram();
        return runTask(app, options);
    }
    case ProgramOptions::Needs::Window:
        break;
    }
    DesktopDialogs::useDesktopDialogs();
    QApplication app(argc, argv);
    nameProgram();
    return runWindow(app, options);
}
