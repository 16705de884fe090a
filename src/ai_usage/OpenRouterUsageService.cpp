#include "ai_usage/OpenRouterUsageService.h"

#include "app/Keychain.h"
#include "platform/Defaults.h"
#include "platform/Http.h"

OpenRouterUsageService::OpenRouterUsageService(Keychain& keychain, platform::Defaults& defaults, int timeoutMs,
    QObject* parent)
    : QObject(parent)
    , m_keychain(keychain)
    , m_base(platform::Http::serviceBase(QStringLiteral("openrouter.ai"),
          QUrl(defaults.stringValue("openrouter_base_url", QString()))))
    , m_timeoutMs(timeoutMs)
{
}

OpenRouterUsageService::~OpenRouterUsageService() = default;

OpenRouterUsageService& OpenRouterUsageService::shared()
{
    static auto* service = new OpenRouterUsageService(Keychain::shared(), platform::Defaults::shared());
    return *service;
}

void OpenRouterUsageService::connect(const QString&)
{
}

void OpenRouterUsageService::refresh()
{
}

void OpenRouterUsageService::disconnect()
{
}

void OpenRouterUsageService::finish(quint64, std::optional<OpenRouterKeyInfo>, std::optional<QString>)
{
}
