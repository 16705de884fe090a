#include "business/AnalyticsSource.h"

#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "widgets/JsonReply.h"

namespace {

const QString kProviderKey = QStringLiteral("analytics_provider");
const QString kDataFast = QStringLiteral("datafast");
const QString kRound = QStringLiteral("round");

} // namespace

AnalyticsSource::AnalyticsSource(
    platform::Defaults& defaults, LiveActivityCenter& live, QString provider, int timeoutMs, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_timeoutMs(timeoutMs)
    , m_live(live)
    , m_provider(std::move(provider))
{
    // The provider just chosen replaces the other's count on the pill with its own.
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == kProviderKey && chosen())
            feedPill();
    });
}

void AnalyticsSource::setDays(int days)
{
    if (m_figures.days == days)
        return;
    m_figures.days = days;
    m_gate.drop(kRound);
    m_figures.loading = false;
    m_figures.visitors.reset();
    m_figures.pageviews.reset();
    m_figures.bounceRate.reset();
    m_figures.avgSeconds.reset();
    m_figures.pages.clear();
    m_figures.referrers.clear();
    m_figures.outdated = false;
    emit changed();
}

void AnalyticsSource::start()
{
    if (m_timer)
        return;
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(intervalMs());
    // A tick while a round is out waits for the next one: against a slow server every round
    // would otherwise be dropped for a newer one.
    connect(m_timer.get(), &QTimer::timeout, this, [this] {
        if (!m_figures.loading)
            refresh();
    });
    m_timer->start();
    refresh();
}

AnswerGate::Ticket AnalyticsSource::beginRound()
{
    const AnswerGate::Ticket round = m_gate.ask(kRound);
    m_figures.loading = true;
    emit changed();
    return round;
}

void AnalyticsSource::setLive(const std::optional<qint64>& visitors)
{
    m_figures.liveVisitors = visitors;
    m_figures.liveOutdated = false;
    feedPill();
}

void AnalyticsSource::liveFailed()
{
    m_figures.liveOutdated = true;
    feedPill();
}

void AnalyticsSource::dropFigures()
{
    m_gate.drop(kRound);
    const int days = m_figures.days;
    m_figures = AnalyticsFigures();
    m_figures.days = days;
    feedPill();
}

void AnalyticsSource::send(const AnswerGate::Ticket& ticket, platform::HttpRequest request,
    std::function<QString(const platform::HttpResponse&)> failed, Done done)
{
    request.timeoutMs = m_timeoutMs;
    request.maxBodyBytes = kMaxReplyBytes;
    request.carriesSecret = true;
    m_gate.send(ticket, std::move(request), this,
        [failed = std::move(failed), done = std::move(done)](const platform::HttpResponse& response) {
            if (!response.ok()) {
                done(std::nullopt, failed(response));
                return;
            }
            // A page in place of the JSON (a proxy's or a login page) is a failure, not zero traffic.
            const auto reply = jsonObject(response.body);
            if (!reply) {
                done(std::nullopt, QStringLiteral("Unexpected response"));
                return;
            }
            done(reply, std::nullopt);
        });
}

bool AnalyticsSource::chosen() const
{
    // Nothing stored counts as DataFast.
    return m_defaults.stringValue(kProviderKey, kDataFast) == m_provider;
}

void AnalyticsSource::feedPill()
{
    if (chosen())
        m_live.setLiveVisitors(m_figures.liveOutdated ? std::nullopt : m_figures.liveVisitors);
}
