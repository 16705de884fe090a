#include "app/PanelStyle.h"
#include "platform/Defaults.h"
#include "platform/QuitSaves.h"
#include "platform/SingleInstance.h"
#include "platform/linux/IconTheme.h"
#include "shell/AppDelegate.h"
#include "shell/CommandLine.h"
#include "shell/DisplayConnection.h"
#include "shell/FirstFrameReporter.h"
#include "shell/QuitPath.h"
#include "shell/QuitSignals.h"
#include "shell/StallReport.h"

#include <QApplication>
#include <QSessionManager>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace {

// Every quit the program asks of itself (the tray's Quit, Settings' Quit, the session manager's
// end) reaches the application as a Quit event: from there the quit has its bound, whatever
// closing the windows or the rest of the way out does.
class Application : public QApplication {
public:
    using QApplication::QApplication;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Quit)
            QuitPath::mainThreadQuitting();
        return QApplication::event(event);
    }
};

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
    Application app(argc, argv);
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

    // Every way out: the signals, a lost display, a Quit event, and the end of the loop.
    QuitPath::install();
    QuitSignals::install();
    DisplayConnection::endWithTheProgramWhenLost();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &QuitPath::mainThreadQuitting);
    // The session manager may end the session without waiting for the quit that follows.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, [] { platform::QuitSaves::commit(); });
    StallReport::installIfRequested();

    AppDelegate delegate(QCoreApplication::arguments(), platform::Defaults::shared());
    QObject::connect(&instance, &platform::SingleInstance::launched, &delegate, &AppDelegate::launchedAgain);
    delegate.applicationDidFinishLaunching();
    return QuitPath::finishSaves(app.exec());
}

} // namespace

int main(int argc, char** argv)
{
    // Everything that saves has finished by now, or has been named on standard error.
    QuitPath::end(run(argc, argv));
}
