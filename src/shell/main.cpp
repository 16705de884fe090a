#include "app/PanelStyle.h"
#include "platform/Defaults.h"
#include "platform/JsonFileStore.h"
#include "platform/SingleInstance.h"
#include "platform/linux/IconTheme.h"
#include "shell/AppDelegate.h"
#include "shell/CommandLine.h"
#include "shell/DisplayConnection.h"
#include "shell/FirstFrameReporter.h"
#include "shell/QuitSignals.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace {

int run(int argc, char** argv)
{
    // Answered before anything starts: no display, bus or settings are needed for these.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine::Request request = CommandLine::parse(arguments);
    switch (request.action) {
    case CommandLine::Action::Help:
        std::fputs(qPrintable(CommandLine::helpText()), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(qPrintable(CommandLine::versionText()), stdout);
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "orvinta: %s\nTry 'orvinta --help' for the options.\n", qPrintable(request.error));
        return CommandLine::kUsageExitCode;
    case CommandLine::Action::Run:
        break;
    }

    // The overlay relies on X11 (global pointer, key grabs, stacking), so Wayland is not an option.
    DisplayConnection::prepare();
    QApplication app(argc, argv);
    DisplayConnection::connected();
    QApplication::setApplicationName("Orvinta");
    QApplication::setOrganizationName("Orvinta");
    QApplication::setQuitOnLastWindowClosed(false);
    platform::IconTheme::keepQtOutOfTheHome();

    // One copy per session: a later launch gives its flags to the running copy and ends.
    platform::SingleInstance instance;
    if (instance.claim() == platform::SingleInstance::Role::Later) {
        if (instance.handOver(QCoreApplication::arguments().mid(1)))
            return 0;
        std::fprintf(stderr, "Orvinta is already running but did not answer: %s\n",
            qPrintable(instance.errorText()));
        return 1;
    }

    PanelStyle::install();
    FirstFrameReporter::installIfRequested();

    QuitSignals quitSignals;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] {
        platform::Defaults::shared().flush();
        platform::JsonFileStore::flushAll();
    });
    AppDelegate delegate(QCoreApplication::arguments(), platform::Defaults::shared());
    QObject::connect(&instance, &platform::SingleInstance::launched, &delegate, &AppDelegate::launchedAgain);
    delegate.applicationDidFinishLaunching();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    const int code = run(argc, argv);
    // Work still running on the background pool, or a queue blocked on a file and left behind,
    // must not run under the statics' destructors: everything that saves has finished by now.
    std::fflush(nullptr);
    std::_Exit(code);
}
