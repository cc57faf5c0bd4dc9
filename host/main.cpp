#include "accessibility_setup.h"
#include "command_line_tasks.h"
#include "main_window.h"
#include "restore_command.h"
#include "single_instance.h"
#include "ui_probe.h"

#include <app/main.h>
#include <app/providers/store_scope.h>
#include <app/services/plugin_registry.h>
#include <app/ui/style/theme.h>
#include <app/utils/heap_setup.h>
#include <platform/backend.h>
#include <platform/server_choice.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

int main(int argc, char** argv) {
    useOneHeap();
    CommandLineTasks::prepareEnvironment(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumera"));
    QApplication::setOrganizationName(QStringLiteral("Lumera"));
    QApplication::setApplicationVersion(QStringLiteral(LUMERA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("lumera"));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lumera: see your entire year at a glance."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption dataDirOption(QStringLiteral("data-dir"),
                                     QStringLiteral("Keep the data in <folder>."),
                                     QStringLiteral("folder"));
    parser.addOption(dataDirOption);
    RestoreCommand::addOptionTo(parser);
    parser.addOption(ServerChoice::option());
    CommandLineTasks tasks(parser);
    parser.process(app);
    const QString dataDir =
        QDir(parser.isSet(dataDirOption) ? parser.value(dataDirOption) : Backend::defaultDataDir())
            .absolutePath();
    if (const std::optional<int> status = RestoreCommand::runIfAsked(parser, dataDir))
        return *status;
    if (tasks.isRequested())
        return tasks.run(dataDir);

    SingleInstance instance(dataDir);
    if (instance.notifyRunningInstance())
        return 0;
    instance.listen();

    Theme::apply(app);
    setupAccessibility();
    PluginRegistry registry;
    Backend backend(dataDir, ServerChoice::chosen(parser), registry);
    auto* root = new MyApp(registry);
    MainWindow window(root);
    UiProbe::fromEnvironment(window, *root); // owned by the window, when asked for
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, &MainWindow::reopen);
    QObject::connect(&window, &MainWindow::calendarFilesDropped, root, &MyApp::importCalendarFiles);
    window.show();
    return app.exec();
}
