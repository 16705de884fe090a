#include "settings/SettingsWindowController.h"

#include "panel/LiveActivityCenter.h"
#include "platform/NotificationHub.h"

SettingsWindowController& SettingsWindowController::shared()
{
    static SettingsWindowController controller;
    return controller;
}

void SettingsWindowController::show(std::optional<SettingsPage>)
{
    LiveActivityCenter::shared().setSettingsOpen(true);
    platform::NotificationHub::shared().post(QStringLiteral("OrvintaOpenPanel"));
}

void SettingsWindowController::back()
{
    LiveActivityCenter::shared().setSettingsOpen(false);
}
