#include "business/GoogleAnalyticsService.h"

GoogleAnalyticsService& GoogleAnalyticsService::shared()
{
    static auto* service = new GoogleAnalyticsService();
    return *service;
}

std::optional<GAServiceAccount> GoogleAnalyticsService::account() const
{
    return std::nullopt;
}

void GoogleAnalyticsService::start() { }
