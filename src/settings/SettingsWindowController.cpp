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
    show(LiveActivityCenter::shared());
}

void SettingsWindowController::back()
{
    back(LiveActivityCenter::shared());
}

void SettingsWindowController::show(LiveActivityCenter& center)
{
    // The panel animates the change with its opening spring.
    center.setSettingsOpen(true);
    platform::NotificationHub::shared().post(QStringLiteral("OrvintaOpenPanel"));
}

void SettingsWindowController::back(LiveActivityCenter& center)
{
    center.setSettingsOpen(false);
}

void SettingsWindowController::requestClose()
{
    platform::NotificationHub::shared().post(QStringLiteral("OrvintaClosePanel"));
}
