#include "business/AnalyticsService.h"

AnalyticsService& AnalyticsService::shared()
{
    static auto* service = new AnalyticsService();
    return *service;
}

void AnalyticsService::start() { }
