#include "business/RevenueService.h"

RevenueService& RevenueService::shared()
{
    static auto* service = new RevenueService();
    return *service;
}

void RevenueService::start() { }
