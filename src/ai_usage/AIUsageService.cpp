#include "ai_usage/AIUsageService.h"

#include "ai_usage/PriceFeed.h"
#include "platform/SerialQueue.h"

#include <QDir>

class CodexLogScanner {};

AIUsageService::AIUsageService(QString home, PriceFeed& prices, platform::SerialQueue* queue,
    std::optional<QTimeZone> zone, QObject* parent)
    : QObject(parent)
    , m_home(std::move(home))
    , m_prices(prices)
    , m_zone(std::move(zone))
    , m_ownQueue(queue ? nullptr : std::make_unique<platform::SerialQueue>(QStringLiteral("orvinta.aiusage")))
    , m_queue(queue ? queue : m_ownQueue.get())
{
}

AIUsageService::~AIUsageService() = default;

AIUsageService& AIUsageService::shared()
{
    static auto* service = new AIUsageService(QDir::homePath(), PriceFeed::shared(),
        &platform::SerialQueue::named(QStringLiteral("orvinta.aiusage")));
    return *service;
}

void AIUsageService::refresh()
{
    m_codexDays = QList<qint64>(kDays, 0);
    m_codexDayCost = QList<double>(kDays, 0.0);
    m_hasData = true;
    emit changed();
}
