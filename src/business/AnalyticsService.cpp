#include "business/AnalyticsService.h"

#include "business/AnalyticsParser.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Http.h"

#include <QUrlQuery>

namespace {

const QString kAccount = QStringLiteral("datafast");

} // namespace

// The answers of one refresh as they come in.
struct AnalyticsService::Round {
    quint64 id = 0;
    int remaining = 4;
    std::optional<QString> realtimeError;
    std::optional<QString> otherError;
};

AnalyticsService::AnalyticsService(Keychain& keychain, platform::Defaults& defaults, LiveActivityCenter& live,
    platform::Calendar calendar, int timeoutMs, QObject* parent)
    : AnalyticsSource(defaults, live, kAccount, timeoutMs, parent)
    , m_keychain(keychain)
    , m_base(platform::Http::serviceBase(QStringLiteral("datafa.st"),
          QUrl(defaults.stringValue(QStringLiteral("datafast_base_url"), QString()))))
    , m_calendar(std::move(calendar))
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

bool AnalyticsService::hasKey()
{
    return !m_keychain.get(kAccount).value_or(QString()).isEmpty();
}

void AnalyticsService::storeKey(const QString& key)
{
    const quint64 generation = ++m_generation;
    // Whatever was read with another key is not this one's.
    dropFigures();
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
    dropFigures();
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
    const QDate today = m_calendar.dateOf(platform::Clock::currentTime());
    const QMap<QString, QString> window {
        { QStringLiteral("startAt"), today.addDays(1 - m_figures.days).toString(QStringLiteral("yyyy-MM-dd")) },
        { QStringLiteral("endAt"), today.toString(QStringLiteral("yyyy-MM-dd")) },
    };
    QMap<QString, QString> top = window;
    top.insert(QStringLiteral("limit"), QStringLiteral("4"));
    auto round = std::make_shared<Round>();
    round->id = beginRound();

    get(QStringLiteral("/api/v1/analytics/realtime"), {}, key, [this, round](const auto& reply, const auto& error) {
        if (!isCurrent(round->id))
            return;
        if (error)
            liveFailed();
        else
            setLive(AnalyticsParser::realtime(reply));
        settle(*round, error, true);
    });
    get(QStringLiteral("/api/v1/analytics/overview"), window, key, [this, round](const auto& reply, const auto& error) {
        if (!isCurrent(round->id))
            return;
        if (!error) {
            const AnalyticsOverview overview = AnalyticsParser::overview(reply);
            m_figures.visitors = overview.visitors;
            m_figures.pageviews = overview.pageviews;
            m_figures.bounceRate = overview.bounce;
            m_figures.avgSeconds = overview.avg;
        }
        settle(*round, error, false);
    });
    get(QStringLiteral("/api/v1/analytics/pages"), top, key, [this, round](const auto& reply, const auto& error) {
        if (!isCurrent(round->id))
            return;
        if (!error)
            m_figures.pages = AnalyticsParser::breakdown(reply, QStringLiteral("path"), QStringLiteral("/"));
        settle(*round, error, false);
    });
    get(QStringLiteral("/api/v1/analytics/referrers"), top, key, [this, round](const auto& reply, const auto& error) {
        if (!isCurrent(round->id))
            return;
        if (!error)
            m_figures.referrers = AnalyticsParser::breakdown(reply, QStringLiteral("referrer"), QStringLiteral("Direct"));
        settle(*round, error, false);
    });
}

void AnalyticsService::settle(Round& round, const std::optional<QString>& error, bool realtime)
{
    if (error) {
        auto& slot = realtime ? round.realtimeError : round.otherError;
        if (!slot)
            slot = error;
        // A failed answer leaves its figures as the last good read left them.
        if (!realtime)
            m_figures.outdated = true;
    }
    // The live count's failure is the one shown when several fail.
    const std::optional<QString> shown = round.realtimeError ? round.realtimeError : round.otherError;
    if (error)
        m_figures.error = shown;
    if (--round.remaining == 0) {
        m_figures.loading = false;
        m_figures.error = shown;
        m_figures.outdated = round.otherError.has_value();
    }
    emit changed();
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
    send(std::move(request),
        [](const platform::HttpResponse& response) {
            return response.status == 401 || response.status == 403
                ? QStringLiteral("Key rejected (HTTP %1)").arg(response.status)
                : response.error;
        },
        std::move(done));
}
