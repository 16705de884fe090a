#include "app/PanelStyle.h"
#include "app/UiFont.h"
#include "platform/Defaults.h"
#include "platform/JsonFileStore.h"
#include "shell/AppDelegate.h"
#include "shell/FirstFrameReporter.h"
#include "shell/QuitSignals.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The overlay relies on X11 (global pointer, key grabs, stacking), so Wayland is not an option.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setApplicationName("Orvinta");
    QApplication::setOrganizationName("Orvinta");
    QApplication::setQuitOnLastWindowClosed(false);
    UiFont::install();
    PanelStyle::install();
    FirstFrameReporter::installIfRequested();

    QuitSignals quitSignals;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] {
        platform::Defaults::shared().flush();
        platform::JsonFileStore::flushAll();
    });
    AppDelegate delegate(QCoreApplication::arguments(), platform::Defaults::shared());
    delegate.applicationDidFinishLaunching();
    return app.exec();
}
