#include "business/AnalyticsService.h"

#include "business/AnalyticsParser.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Http.h"
#include "platform/Platform.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace {

const QString kAccount = QStringLiteral("datafast");
constexpr qint64 kMaxReplyBytes = 1024 * 1024;

} // namespace

// The answers of one refresh as they come in.
struct AnalyticsService::Round {
    quint64 generation = 0;
    int remaining = 4;
    std::optional<QString> realtimeError;
    std::optional<QString> otherError;
};

AnalyticsService::AnalyticsService(Keychain& keychain, platform::Defaults& defaults, LiveActivityCenter& live,
    platform::Calendar calendar, int timeoutMs, QObject* parent)
    : QObject(parent)
    , m_keychain(keychain)
    , m_defaults(defaults)
    , m_live(live)
    , m_base(platform::Http::serviceBase(QStringLiteral("datafa.st"),
          QUrl(defaults.stringValue(QStringLiteral("datafast_base_url"), QString()))))
    , m_calendar(std::move(calendar))
    , m_timeoutMs(timeoutMs)
{
    // The keyring answers the first read later.
    connect(&m_keychain, &Keychain::keyChanged, this, [this](const QString& key) {
        if (key == kAccount)
            emit changed();
    });
    connect(&m_keychain, &Keychain::persistenceChanged, this, &AnalyticsService::changed);
}

AnalyticsService& AnalyticsService::shared()
{
    static auto* service
        = new AnalyticsService(Keychain::shared(), platform::Defaults::shared(), LiveActivityCenter::shared());
    return *service;
}

void AnalyticsService::setDays(int days)
{
    if (m_figures.days == days)
        return;
    m_figures.days = days;
    emit changed();
}

bool AnalyticsService::hasKey()
{
    return !m_keychain.get(kAccount).value_or(QString()).isEmpty();
}

void AnalyticsService::start()
{
    if (m_timer)
        return;
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(kIntervalMs);
    connect(m_timer.get(), &QTimer::timeout, this, &AnalyticsService::refresh);
    m_timer->start();
    refresh();
}

void AnalyticsService::storeKey(const QString& key)
{
    const quint64 generation = ++m_generation;
    m_keychain.set(key, kAccount, this, [this, generation](Keychain::SetResult result) {
        if (result != Keychain::SetResult::Failed || generation != m_generation)
            return;
        forget();
        emit keyNotSaved();
        emit changed();
    });
    // A keyring that refused at once has been handled.
    if (generation != m_generation)
        return;
    emit changed();
    refresh();
}

void AnalyticsService::clearKey()
{
    forget();
    const quint64 generation = m_generation;
    m_keychain.set(QString(), kAccount, this, [this, generation](Keychain::SetResult result) {
        if (result != Keychain::SetResult::Failed || generation != m_generation)
            return;
        // The key is back; its figures come with the next refresh.
        m_figures.error = QStringLiteral("Couldn't remove the key from your keyring");
        emit changed();
    });
    emit changed();
}

void AnalyticsService::forget()
{
    ++m_generation;
    m_figures.liveVisitors.reset();
    m_figures.pages.clear();
    m_figures.referrers.clear();
    // Nothing still on its way will end this refresh now.
    m_figures.loading = false;
}

void AnalyticsService::refresh()
{
    // A key stored or cleared while the keyring is being asked makes its answer stale.
    m_keychain.fetch(kAccount, this, [this, generation = m_generation](const std::optional<QString>& key) {
        if (generation == m_generation)
            request(key.value_or(QString()));
    });
}

void AnalyticsService::request(const QString& key)
{
    if (key.isEmpty())
        return;
    m_figures.loading = true;
    emit changed();

    const QDate today = m_calendar.dateOf(platform::Clock::currentTime());
    const QMap<QString, QString> window {
        { QStringLiteral("startAt"), today.addDays(1 - m_figures.days).toString(QStringLiteral("yyyy-MM-dd")) },
        { QStringLiteral("endAt"), today.toString(QStringLiteral("yyyy-MM-dd")) },
    };
    QMap<QString, QString> top = window;
    top.insert(QStringLiteral("limit"), QStringLiteral("4"));
    auto round = std::make_shared<Round>();
    round->generation = m_generation;

    get(QStringLiteral("/api/v1/analytics/realtime"), {}, key, [this, round](const auto& reply, const auto& error) {
        if (!settle(*round, error, true) || error)
            return;
        m_figures.liveVisitors = AnalyticsParser::realtime(reply);
        if (m_defaults.stringValue(QStringLiteral("analytics_provider"), kAccount) == kAccount)
            m_live.setLiveVisitors(m_figures.liveVisitors);
        emit changed();
    });
    get(QStringLiteral("/api/v1/analytics/overview"), window, key, [this, round](const auto& reply, const auto& error) {
        if (!settle(*round, error, false))
            return;
        // A failed answer hands no reply, so its figures read as none rather than stale ones.
        m_figures.loading = false;
        const AnalyticsOverview overview = AnalyticsParser::overview(reply);
        m_figures.visitors = overview.visitors;
        m_figures.pageviews = overview.pageviews;
        m_figures.bounceRate = overview.bounce;
        m_figures.avgSeconds = overview.avg;
        emit changed();
    });
    get(QStringLiteral("/api/v1/analytics/pages"), top, key, [this, round](const auto& reply, const auto& error) {
        if (!settle(*round, error, false))
            return;
        m_figures.pages = AnalyticsParser::breakdown(reply, QStringLiteral("path"), QStringLiteral("/"));
        emit changed();
    });
    get(QStringLiteral("/api/v1/analytics/referrers"), top, key, [this, round](const auto& reply, const auto& error) {
        if (!settle(*round, error, false))
            return;
        m_figures.referrers = AnalyticsParser::breakdown(reply, QStringLiteral("referrer"), QStringLiteral("Direct"));
        emit changed();
    });
}

bool AnalyticsService::settle(Round& round, const std::optional<QString>& error, bool realtime)
{
    if (round.generation != m_generation)
        return false;
    --round.remaining;
    if (error) {
        // A failure says why; the live count's failure is the one shown when several fail.
        auto& slot = realtime ? round.realtimeError : round.otherError;
        if (!slot)
            slot = error;
        m_figures.error = round.realtimeError ? round.realtimeError : round.otherError;
        emit changed();
    } else if (round.remaining == 0 && !round.realtimeError && !round.otherError && m_figures.error) {
        m_figures.error.reset();
        emit changed();
    }
    return true;
}

void AnalyticsService::get(const QString& path, const QMap<QString, QString>& query, const QString& key, Done done)
{
    QUrl url(m_base.toString(QUrl::StripTrailingSlash) + path);
    QUrlQuery items;
    for (auto it = query.begin(); it != query.end(); ++it)
        items.addQueryItem(it.key(), it.value());
    url.setQuery(items);

    platform::HttpRequest request;
    request.url = url;
    request.headers = { { "Authorization", "Bearer " + key.toUtf8() } };
    request.timeoutMs = m_timeoutMs;
    request.maxBodyBytes = kMaxReplyBytes;
    request.carriesSecret = true;
    platform::Platform::get<platform::Http>().send(
        std::move(request), this, [done = std::move(done)](const platform::HttpResponse& response) {
            if (!response.ok()) {
                if (response.status == 401 || response.status == 403)
                    done(std::nullopt, QStringLiteral("Key rejected (HTTP %1)").arg(response.status));
                else
                    done(std::nullopt, response.error);
                return;
            }
            // A page in place of the JSON (a proxy's or a login page) is a failure, not zero traffic.
            const QJsonDocument document = QJsonDocument::fromJson(response.body);
            if (!document.isObject()) {
                done(std::nullopt, QStringLiteral("Unexpected response"));
                return;
            }
            done(document.object(), std::nullopt);
        });
}
