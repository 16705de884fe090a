#include "ai_usage/ClaudeUsageService.h"

#include "ai_usage/ClaudeLimitLogic.h"
#include "ai_usage/ClaudeLogScanner.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/RunThenCallback.h"
#include "platform/SerialQueue.h"

#include <QDir>
#include <QJsonDocument>
#include <QTimeZone>
#include <cmath>
#include <utility>

namespace {

const QString kCacheKey = QStringLiteral("claude_stats_cache");
const QString kScan = QStringLiteral("scan");

// Seconds since 1970 as the calibration stores the weekly anchor; nothing when not a real instant.
std::optional<QDateTime> anchorInstant(double seconds)
{
    if (!(seconds > 0) || !std::isfinite(seconds) || seconds > 1.0e12)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), QTimeZone::utc());
}

// The two window estimates, from the calibration the Claude card stored. A pending weekly
// percentage becomes a weekly reference once the anchored week shows some use.
void estimateWindows(ClaudeStats& stats, ClaudeLogScanner& scanner, platform::Defaults& defaults, const QDateTime& now)
{
    const double sessionRef = defaults.doubleValue("claude_session_ref", 0);
    double weekRef = defaults.doubleValue("claude_week_ref", 0);
    const auto anchor = anchorInstant(defaults.doubleValue("claude_week_anchor", 0));
    const double pending = defaults.doubleValue("claude_week_pct_pending", 0);
    const auto& events = scanner.events();

    if (pending > 0 && anchor) {
        const ClaudeWindowEstimate week = ClaudeLimitLogic::week(events, *anchor, now, std::nullopt);
        const double reference = week.used / (pending / 100.0);
        if (week.used > 0 && std::isfinite(reference)) {
            weekRef = reference;
            defaults.setDouble("claude_week_ref", weekRef);
        }
        defaults.remove("claude_week_pct_pending");
    }
    stats.session = ClaudeLimitLogic::current(scanner.windows(ClaudeLimitLogic::kSessionLength), now, sessionRef);
    if (anchor)
        stats.weekly = ClaudeLimitLogic::week(events, *anchor, now, weekRef > 0 ? std::optional(weekRef) : std::nullopt);
    else
        stats.weekly = ClaudeLimitLogic::current(scanner.windows(ClaudeLimitLogic::kWeekLength), now, weekRef);
}

} // namespace

ClaudeUsageService::ClaudeUsageService(platform::Defaults& defaults, QString home, platform::SerialQueue* queue, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_home(std::move(home))
    , m_ownQueue(queue ? nullptr : std::make_unique<platform::SerialQueue>(QStringLiteral("orvinta.claude")))
    , m_queue(queue ? queue : m_ownQueue.get())
    , m_scanner(std::make_shared<ClaudeLogScanner>())
{
    if (const auto data = m_defaults.dataValue(kCacheKey)) {
        const QJsonDocument doc = QJsonDocument::fromJson(*data);
        if (doc.isObject()) {
            if (auto cached = ClaudeStats::fromJson(doc.object())) {
                m_stats = std::move(*cached);
                m_hasData = true;
            }
        }
    }
}

// The queue finishes a running scan before it goes; its result finds no service and is dropped.
ClaudeUsageService::~ClaudeUsageService() = default;

ClaudeUsageService& ClaudeUsageService::shared()
{
    static auto* service = new ClaudeUsageService(platform::Defaults::shared(), QDir::homePath(),
        &platform::SerialQueue::named(QStringLiteral("orvinta.claude")));
    return *service;
}

void ClaudeUsageService::refresh()
{
    if (m_loading)
        return;
    m_loading = true;
    emit changed();
    platform::runThenCallback(
        *m_queue,
        [scanner = m_scanner, &defaults = m_defaults, home = m_home] {
            const QDateTime now = platform::Clock::currentTime();
            const QStringList roots = ClaudeLogScanner::roots(home);
            ClaudeStats stats;
            const bool found = !roots.isEmpty();
            if (found) {
                stats = scanner->scan(roots, now, QTimeZone::systemTimeZone());
                estimateWindows(stats, *scanner, defaults, now);
            }
            defaults.setData(kCacheKey, QJsonDocument(stats.toJson()).toJson(QJsonDocument::Compact));
            return std::pair { std::move(stats), found };
        },
        this, m_gate.guard(m_gate.ask(kScan), [this](std::pair<ClaudeStats, bool> result) {
            m_stats = std::move(result.first);
            m_found = result.second;
            m_hasData = true;
            m_loading = false;
            emit changed();
        }));
}

void ClaudeUsageService::rescan()
{
    m_gate.drop(kScan);
    // The queue runs the new scan once the one under way has ended.
    m_loading = false;
    refresh();
}
