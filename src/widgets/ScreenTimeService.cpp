#include "widgets/ScreenTimeService.h"

ScreenTimeService& ScreenTimeService::shared()
{
    static auto* service = new ScreenTimeService();
    return *service;
}

void ScreenTimeService::start() { }
