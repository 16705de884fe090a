#include "shell/AppDelegate.h"

#include "app/HotKeyManager.h"
#include "app/Keychain.h"
#include "app/UiFont.h"
#include "business/AnalyticsService.h"
#include "business/GAReports.h"
#include "business/GoogleAnalyticsService.h"
#include "business/RevenueService.h"
#include "capture/CaptureService.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/ShelfStore.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Bus.h"
#include "platform/Defaults.h"
#include "platform/MainQueue.h"
#include "platform/NotificationHub.h"
#include "platform/OverlayWindows.h"
#include "platform/Platform.h"
#include "platform/PointerMonitor.h"
#include "platform/SaveProblems.h"
#include "settings/AppUpdater.h"
#include "settings/SettingsWindowController.h"
#include "settings/WelcomeWindowController.h"
#include "shell/SaveProblemBanners.h"
#include "shell/StatusItemIcon.h"
#include "widgets/ScreenTimeService.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QShortcut>
#include <QSystemTrayIcon>

namespace {

constexpr int kSettingsDelayMs = 800;
constexpr int kFirstRunDelayMs = 1200;
constexpr int kWelcomeDelayMs = 1200;
const QString kSettingsFlag = QStringLiteral("--settings");
const QString kWelcomeFlag = QStringLiteral("--welcome");
constexpr double kSaveProblemSeconds = 5;

} // namespace

const QString AppDelegate::aboutMessage = QStringLiteral("Orvinta");
const QString AppDelegate::aboutInformativeText = QStringLiteral(
    "A Linux notch-area overlay utility.\nHover near the top center of your screen to reveal the dashboard.");

AppDelegate::AppDelegate(QStringList arguments, platform::Defaults& defaults, Schedule schedule)
    : m_arguments(std::move(arguments))
    , m_defaults(defaults)
    , m_schedule(std::move(schedule))
{
    // Made before the event loop runs, so it hears of problems with the settings met at start.
    new SaveProblemBanners(platform::SaveProblems::shared(), LiveActivityCenter::shared(), kSaveProblemSeconds, this);
}

AppDelegate::AppDelegate(QStringList arguments, platform::Defaults& defaults)
    : AppDelegate(std::move(arguments), defaults, &platform::MainQueue::after)
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    m_overlayManager = std::make_unique<AppOverlayManager>();
    // Files let go of over the notch land on the shelf, whether or not the panel has opened by then.
    connect(&platform::Platform::get<platform::PointerMonitor>(), &platform::PointerMonitor::filesDropped, this,
        [this](const QList<QUrl>& files) {
            for (const QUrl& file : files)
                ShelfStore::shared().add(file);
            m_defaults.setString(QStringLiteral("selected_tab"), QStringLiteral("shelf"));
        });
    // The status item follows the pill's first frame, which start-up shows first. So does the
    // updater, whose first look for a due check comes well after start-up. The panel's typeface
    // waits for the first text to lay out (UiFont::ensureInstalled): finding it reads the whole
    // font configuration, and a resting pill draws no text.
    connect(m_overlayManager.get(), &OverlayManager::launchSettled, this, [this] {
        AppUpdater::shared().startSchedule();
        startServices();
        setupMenuBar();
    }, Qt::SingleShotConnection);
    if (m_arguments.contains(kSettingsFlag))
        scheduleSettings();
    if (!m_defaults.boolValue(QStringLiteral("onboarding_done"), false)) {
        // Holds the delegate weakly: the pin is set even when the delegate is gone.
        m_schedule(kFirstRunDelayMs, qApp, [self = QPointer(this)] {
            LiveActivityCenter::shared().setPinned(true);
            if (self)
                self->runFirstRunStep();
        });
    }
    if (m_arguments.contains(kWelcomeFlag))
        scheduleWelcome();
}

// What runs from launch but does not show in the pill's first frame starts right after it.
void AppDelegate::startServices()
{
    RevenueService::shared().start();

    HotKeyManager& hotKeys = HotKeyManager::shared();
    connect(&hotKeys, &HotKeyManager::pressed, m_overlayManager.get(), &OverlayManager::toggleFromShortcut);
    hotKeys.registerHotKey();

    ScreenTimeService::shared().start();
    ClipboardStore::shared().start();
    CaptureService::stopLeftoverRecordingsAtLaunch();
    // The keyring may have to be started before it answers, so its answers come later.
    auto& keychain = Keychain::shared();
    keychain.fetch(QStringLiteral("datafast"), this, [](const std::optional<QString>& key) {
        if (key && !key->isEmpty())
            AnalyticsService::shared().start();
    });
    keychain.fetch(QStringLiteral("ga_service_account"), this, [this](const std::optional<QString>& keyFile) {
        if (keyFile && !keyFile->isEmpty() && GoogleAnalyticsService::shared().account()
            && GAReports::propertyID(m_defaults.stringValue(QStringLiteral("ga_property_id"), QString())))
            GoogleAnalyticsService::shared().start();
    });
}

void AppDelegate::launchedAgain(const QStringList& arguments)
{
    if (arguments.contains(kSettingsFlag))
        scheduleSettings();
    if (arguments.contains(kWelcomeFlag))
        scheduleWelcome();
    // A plain launch of the running program is answered by its panel rather than by nothing.
    if (!arguments.contains(kSettingsFlag) && !arguments.contains(kWelcomeFlag))
        platform::NotificationHub::shared().post(QStringLiteral("OrvintaOpenPanel"));
}

void AppDelegate::scheduleSettings()
{
    m_schedule(kSettingsDelayMs, this, [this] { showSettings(); });
}

void AppDelegate::scheduleWelcome()
{
    m_schedule(kWelcomeDelayMs, qApp, [] {
        UiFont::ensureInstalled();
        WelcomeWindowController::show();
    });
}

void AppDelegate::runFirstRunStep()
{
    if (m_overlayManager)
        m_overlayManager->openUntilVisited();
}

void AppDelegate::setupMenuBar()
{
    m_menu = std::make_unique<QMenu>();
    QAction* heading = m_menu->addAction(tr("Orvinta"));
    heading->setEnabled(false);
    m_menu->addSeparator();
    QAction* settings = m_menu->addAction(tr("Settings…"), this, &AppDelegate::showSettings);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_menu->addAction(tr("Welcome Tour…"), this, &AppDelegate::showWelcome);
    QAction* updates = m_menu->addAction(tr("Check for Updates…"), this, &AppDelegate::checkForUpdates);
    updates->setEnabled(AppUpdater::shared().canCheck());
    connect(&AppUpdater::shared(), &AppUpdater::changed, updates,
        [updates] { updates->setEnabled(AppUpdater::shared().canCheck()); });
    m_menu->addAction(tr("About Orvinta"), this, &AppDelegate::showAbout);
    m_menu->addSeparator();
    QAction* quit = m_menu->addAction(tr("Quit Orvinta"), this, &AppDelegate::quitApp);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // An action's own shortcut never fires in a menu that belongs to no window, so the open
    // menu listens for the key equivalents itself.
    for (QAction* action : { settings, quit }) {
        auto* key = new QShortcut(action->shortcut(), m_menu.get());
        connect(key, &QShortcut::activated, action, [menu = m_menu.get(), action] {
            menu->hide();
            action->trigger();
        });
    }

    connect(m_menu.get(), &QMenu::aboutToShow, this, &UiFont::ensureInstalled);

    m_statusItem = std::make_unique<QSystemTrayIcon>();
    const QColor glyph = QGuiApplication::palette().color(QPalette::WindowText);
    m_statusItem->setIcon(StatusItemIcon::make(QStringLiteral("mountain.2.fill"), glyph));
    m_statusItem->setToolTip(tr("Orvinta"));
    m_statusItem->setContextMenu(m_menu.get());
    // A plain click opens the menu too, as the context click does.
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    // Qt shows the item through the session bus where the desktop takes tray items there, and
    // waits for the bus as it does: shown once the bus has just answered, never while it does not.
    platform::Bus::whenAnswering(platform::Bus::session(), m_statusItem.get(), [this] { m_statusItem->show(); });
}

void AppDelegate::showSettings()
{
    UiFont::ensureInstalled();
    SettingsWindowController::shared().show();
}

void AppDelegate::showWelcome()
{
    UiFont::ensureInstalled();
    WelcomeWindowController::show();
}

void AppDelegate::checkForUpdates()
{
    AppUpdater::shared().checkForUpdates();
}

void AppDelegate::showAbout()
{
    UiFont::ensureInstalled();
    // Without a loop of its own: the panel and the menu go on while it is up.
    auto* alert = new QMessageBox(QMessageBox::Information, aboutMessage, aboutMessage, QMessageBox::Ok);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setInformativeText(aboutInformativeText);
    platform::OverlayWindows::presentWindow(alert);
}

void AppDelegate::quitApp()
{
    QCoreApplication::quit();
}
