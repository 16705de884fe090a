#include "ai_usage/AIUsageService.h"

#include "ai_usage/CodexLogScanner.h"
#include "ai_usage/PriceFeed.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

#include <QDir>
#include <QPointer>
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
    QPointer<AIUsageService> self(this);
    m_queue->async([self, scanner = m_scanner, &prices = m_prices, root = CodexLogScanner::root(m_home), zone = m_zone] {
        const QDateTime now = platform::Clock::currentTime();
        CodexUsage usage = scanner->scan(root, prices.load(), now, zone.value_or(QTimeZone::systemTimeZone()), kDays);
        platform::MainQueue::async([self, usage = std::move(usage)]() mutable {
            if (!self)
                return;
            self->m_codex = std::move(usage.snapshot);
            self->m_codexFound = usage.found;
            self->m_codexDays = std::move(usage.days);
            self->m_codexDayCost = std::move(usage.cost);
            self->m_hasData = true;
            self->m_loading = false;
            emit self->changed();
            if (std::exchange(self->m_rescan, false))
                self->refresh();
        });
    });
}
