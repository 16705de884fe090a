#pragma once

#include "shell/OverlayManager.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace platform {
class Defaults;
}

// The overlay manager made at launch.
using AppOverlayManager = OverlayManager;

// Builds what the program shows at launch: the overlay, the status-bar menu, and the delayed
// launch steps (settings or welcome asked for on the command line, the first-run pin).
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // Runs fn on the main queue ms milliseconds from now unless context is gone by then.
    using Schedule = std::function<void(int ms, QObject* context, std::function<void()> fn)>;

    AppDelegate(QStringList arguments, platform::Defaults& defaults, Schedule schedule);
    AppDelegate(QStringList arguments, platform::Defaults& defaults);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    // A later launch handed over its arguments: its flags act as they would at launch; a launch
    // without them opens the panel.
    void launchedAgain(const QStringList& arguments);
    void setupMenuBar();

    AppOverlayManager* overlayManager() const { return m_overlayManager.get(); }
    QSystemTrayIcon* statusItem() const { return m_statusItem.get(); }
    QMenu* statusMenu() const { return m_menu.get(); }

    void showSettings();
    void showWelcome();
    void checkForUpdates();
    void showAbout();
    void quitApp();

    static const QString aboutMessage;
    static const QString aboutInformativeText;

private:
    // The shortcut, the clipboard history, screen time, revenue and analytics.
    void startServices();
    void scheduleSettings();
    void scheduleWelcome();
    void runFirstRunStep();

    QStringList m_arguments;
    platform::Defaults& m_defaults;
    Schedule m_schedule;
    std::unique_ptr<AppOverlayManager> m_overlayManager;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
};
