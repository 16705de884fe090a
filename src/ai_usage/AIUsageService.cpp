#include "ai_usage/AIUsageService.h"

#include "ai_usage/CodexLogScanner.h"
#include "ai_usage/PriceFeed.h"
#include "platform/Clock.h"
#include "platform/RunThenCallback.h"
#include "platform/SerialQueue.h"

#include <QDir>
#include <utility>

AIUsageService::AIUsageService(QString home, PriceFeed& prices, platform::SerialQueue* queue,
    std::optional<QTimeZone> zone, QObject* parent)
    : QObject(parent)
    , m_home(std::move(home))
    , m_prices(prices)
    , m_zone(std::move(zone))
    , m_ownQueue(queue ? nullptr : std::make_unique<platform::SerialQueue>(QStringLiteral("orvinta.aiusage")))
    , m_queue(queue ? queue : m_ownQueue.get())
    , m_scanner(std::make_shared<CodexLogScanner>())
{
    // Files read while no list was at hand are read again and priced.
    connect(&m_prices, &PriceFeed::downloaded, this, &AIUsageService::pricesArrived);
}

// The queue finishes a running scan before it goes; its result finds no service and is dropped.
AIUsageService::~AIUsageService() = default;

AIUsageService& AIUsageService::shared()
{
    static auto* service = new AIUsageService(QDir::homePath(), PriceFeed::shared(),
        &platform::SerialQueue::named(QStringLiteral("orvinta.aiusage")));
    return *service;
}

void AIUsageService::pricesArrived()
{
    // A scan running now may have asked for the list before it came.
    if (m_loading)
        m_rescan = true;
    else
        refresh();
}

void AIUsageService::refresh()
{
    if (m_loading)
        return;
    m_loading = true;
    emit changed();
    platform::runThenCallback(
        *m_queue,
        [scanner = m_scanner, &prices = m_prices, root = CodexLogScanner::root(m_home), zone = m_zone] {
            const QDateTime now = platform::Clock::currentTime();
            return scanner->scan(root, prices.load(), now, zone.value_or(QTimeZone::systemTimeZone()), kDays);
        },
        this,
        [this](CodexUsage usage) {
            m_codex = std::move(usage.snapshot);
            m_codexFound = usage.found;
            m_codexDays = std::move(usage.days);
            m_codexDayCost = std::move(usage.cost);
            m_hasData = true;
            m_loading = false;
            emit changed();
            if (std::exchange(m_rescan, false))
                refresh();
        });
}
