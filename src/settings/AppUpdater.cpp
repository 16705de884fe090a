#include "settings/AppUpdater.h"

AppUpdater& AppUpdater::shared()
{
    static auto* updater = new AppUpdater();
    return *updater;
}

void AppUpdater::checkForUpdates()
{
}
