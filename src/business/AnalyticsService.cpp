#include "business/AnalyticsService.h"

#include "business/AnalyticsParser.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Http.h"

#include <QUrlQuery>

namespace {

const QString kAccount = QStringLiteral("datafast");
// What the keyring says of the key stored or removed last, and of the key read for a refresh.
const QString kKeyChoice = QStringLiteral("key");
const QString kKeyringRead = QStringLiteral("keyring read");

// Why an answer gave nothing: the request failed, or the reply did not hold what it must.
std::optional<QString> failureOf(bool read, const std::optional<QString>& error, const std::optional<QJsonObject>& reply)
{
    if (read)
        return std::nullopt;
    return error ? error : AnalyticsParser::failure(reply);
}

} // namespace

// The answers of one refresh as they come in.
struct AnalyticsService::Round {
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
    // Whatever was read with another key is not this one's, nor is anything still on its way.
    forget();
    const AnswerGate::Ticket saving = m_gate.ask(kKeyChoice);
    m_keychain.set(key, kAccount, this, m_gate.guard(saving, [this](Keychain::SetResult result) {
        if (result != Keychain::SetResult::Failed)
            return;
        forget();
        emit keyNotSaved();
        emit changed();
    }));
    // A keyring that refused at once has been handled.
    if (!m_gate.wanted(saving))
        return;
    emit changed();
    refresh();
}

void AnalyticsService::clearKey()
{
    forget();
    m_keychain.set(QString(), kAccount, this, m_gate.guard(m_gate.ask(kKeyChoice), [this](Keychain::SetResult result) {
        if (result != Keychain::SetResult::Failed)
            return;
        // The key is back; its figures come with the next refresh.
        m_figures.error = QStringLiteral("Couldn't remove the key from your keyring");
        emit changed();
    }));
    emit changed();
}

void AnalyticsService::forget()
{
    m_gate.dropAll();
    dropFigures();
}

void AnalyticsService::refresh()
{
    // A key stored or cleared while the keyring is being asked makes its answer stale.
    m_keychain.fetch(kAccount, this, m_gate.guard(m_gate.ask(kKeyringRead), [this](const std::optional<QString>& key) {
        request(key.value_or(QString()));
    }));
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
    const AnswerGate::Ticket ticket = beginRound();

    // Each answer is read against what it must hold; one that does not hold it failed.
    get(QStringLiteral("/api/v1/analytics/realtime"), {}, key, ticket, [this, round](const auto& reply, const auto& error) {
        const auto live = error ? std::nullopt : AnalyticsParser::realtime(reply);
        if (live)
            setLive(live);
        else
            liveFailed();
        settle(*round, failureOf(live.has_value(), error, reply), true);
    });
    get(QStringLiteral("/api/v1/analytics/overview"), window, key, ticket, [this, round](const auto& reply, const auto& error) {
        const auto overview = error ? std::nullopt : AnalyticsParser::overview(reply);
        if (overview) {
            m_figures.visitors = overview->visitors;
            m_figures.pageviews = overview->pageviews;
            m_figures.bounceRate = overview->bounce;
            m_figures.avgSeconds = overview->avg;
        }
        settle(*round, failureOf(overview.has_value(), error, reply), false);
    });
    get(QStringLiteral("/api/v1/analytics/pages"), top, key, ticket, [this, round](const auto& reply, const auto& error) {
        const auto pages = error ? std::nullopt : AnalyticsParser::breakdown(reply, QStringLiteral("path"), QStringLiteral("/"));
        if (pages)
            m_figures.pages = *pages;
        settle(*round, failureOf(pages.has_value(), error, reply), false);
    });
    get(QStringLiteral("/api/v1/analytics/referrers"), top, key, ticket, [this, round](const auto& reply, const auto& error) {
        const auto referrers
            = error ? std::nullopt : AnalyticsParser::breakdown(reply, QStringLiteral("referrer"), QStringLiteral("Direct"));
        if (referrers)
            m_figures.referrers = *referrers;
        settle(*round, failureOf(referrers.has_value(), error, reply), false);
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

void AnalyticsService::get(const QString& path, const QMap<QString, QString>& query, const QString& key,
    const AnswerGate::Ticket& round, Done done)
{
    QUrl url(m_base.toString(QUrl::StripTrailingSlash) + path);
    QUrlQuery items;
    for (auto it = query.begin(); it != query.end(); ++it)
        items.addQueryItem(it.key(), it.value());
    url.setQuery(items);

    platform::HttpRequest request;
    request.url = url;
    request.headers = { { "Authorization", "Bearer " + key.toUtf8() } };
    send(round, std::move(request),
        [](const platform::HttpResponse& response) {
            return response.status == 401 || response.status == 403
                ? QStringLiteral("Key rejected (HTTP %1)").arg(response.status)
                : response.error;
        },
        std::move(done));
}
