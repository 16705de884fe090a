#include "media/LyricsService.h"

#include "platform/Clock.h"
#include "platform/Http.h"
#include "platform/RunThenCallback.h"
#include "platform/SerialQueue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#ifndef ORVINTA_LYRICS_HOST
#define ORVINTA_LYRICS_HOST "https://lrclib.net"
#endif

using LyricsLogic::Result;

namespace {

constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;
// After a failed lookup the same track is tried again no sooner than this, doubling per
// failure, so a missing network is not asked every poll.
constexpr qint64 kFirstRetryMs = 10 * 1000;
constexpr qint64 kLongestRetryMs = 5 * 60 * 1000;

// Decodes an answer on a worker thread, then hands the outcome to `then` on the main thread
// while the service still exists.
void decode(LyricsService* service, std::function<std::optional<Result>()> work,
    std::function<void(LyricsService*, const std::optional<Result>&)> then)
{
    platform::runThenCallback(platform::SerialQueue::named("orvinta.lyrics"), std::move(work), service,
        [service, then = std::move(then)](const std::optional<Result>& outcome) { then(service, outcome); });
}

std::optional<QJsonDocument> jsonOf(const platform::HttpResponse& response)
{
    if (!response.ok() || response.status != 200 || response.body.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

} // namespace

LyricsService::LyricsService(const QUrl& override, int timeoutMs)
    : m_base(platform::Http::serviceBase(QStringLiteral(ORVINTA_LYRICS_HOST), override))
    , m_timeoutMs(timeoutMs)
{
}

LyricsService& LyricsService::shared()
{
    static LyricsService* instance = new LyricsService;
    return *instance;
}

void LyricsService::setExpanded(bool v)
{
    if (m_expanded == v)
        return;
    m_expanded = v;
    emit expandedChanged(v);
}

void LyricsService::update(const NowPlayingInfo& info)
{
    if (info.title.isEmpty()) {
        setState(State::idle());
        m_shownKey.clear();
        // No lookup still on its way is wanted.
        m_gate.dropAll();
        m_inFlight.clear();
        return;
    }
    const bool web = info.isWebSession();
    const LyricsLogic::CleanNames names = LyricsLogic::clean(info.title, info.artist, web);
    const Track record { names.title, names.artist, web ? QString() : info.album, info.duration };
    const QString key = LyricsLogic::lookupKey(record.title, record.artist, record.album, record.duration);
    if (key == m_shownKey && m_state.kind != State::Kind::failed)
        return;
    m_shownKey = key;
    if (const auto cached = m_cache.constFind(key); cached != m_cache.constEnd()) {
        setState(State::ready(*cached));
        return;
    }
    if (m_inFlight == key) {
        // Its answer is on the way; show that rather than whatever the last track had.
        setState(State::loading());
        return;
    }
    if (const auto retry = m_retries.constFind(key);
        retry != m_retries.constEnd() && platform::Clock::currentTime() < retry->notBefore) {
        setState(State::failed());
        return;
    }
    setState(State::loading());
    m_inFlight = key;
    fetch(record, key, m_gate.ask(key));
}

void LyricsService::fetch(const Track& record, const QString& key, const AnswerGate::Ticket& ticket)
{
    const auto url = LyricsLogic::getURL(m_base, record.title, record.artist, record.album, record.duration);
    if (!url) {
        finish(key, std::nullopt);
        return;
    }
    request(ticket, *url, [this, record, key, ticket](const platform::HttpResponse& response) {
        decode(
            this,
            [response]() -> std::optional<Result> {
                const auto document = jsonOf(response);
                if (!document || !document->isObject())
                    return std::nullopt;
                return LyricsLogic::result(document->object());
            },
            m_gate.guard(ticket, [record, key, ticket](LyricsService* self, const std::optional<Result>& found) {
                // Anything but a readable record (not found, an error, no network) goes on to
                // the search.
                if (found)
                    self->finish(key, found);
                else
                    self->search(record, key, ticket);
            }));
    });
}

void LyricsService::search(const Track& record, const QString& key, const AnswerGate::Ticket& ticket)
{
    const auto url = LyricsLogic::searchURL(m_base, record.title, record.artist);
    if (!url) {
        finish(key, std::nullopt);
        return;
    }
    const double duration = record.duration;
    request(ticket, *url, [this, key, duration, ticket](const platform::HttpResponse& response) {
        decode(
            this,
            [response, duration]() -> std::optional<Result> {
                // An unreadable search is a failure, not "no lyrics": it must not be cached.
                const auto document = jsonOf(response);
                if (!document || !document->isArray())
                    return std::nullopt;
                QList<QJsonObject> hits;
                for (const QJsonValue& hit : document->array()) {
                    if (!hit.isObject())
                        return std::nullopt;
                    hits.append(hit.toObject());
                }
                return hits.isEmpty() ? Result::none() : LyricsLogic::best(hits, duration);
            },
            m_gate.guard(ticket,
                [key](LyricsService* self, const std::optional<Result>& found) { self->finish(key, found); }));
    });
}

void LyricsService::request(
    const AnswerGate::Ticket& ticket, const QUrl& url, std::function<void(const platform::HttpResponse&)> done)
{
    platform::HttpRequest request;
    request.url = url;
    request.headers = { { "User-Agent", "Orvinta/1.0" } };
    request.timeoutMs = m_timeoutMs;
    request.maxBodyBytes = kMaxAnswerBytes;
    m_gate.send(ticket, std::move(request), this, std::move(done));
}

void LyricsService::finish(const QString& key, const std::optional<Result>& result)
{
    if (m_inFlight == key)
        m_inFlight.clear();
    m_gate.drop(key);
    // The lookup of a track no longer shown is kept nowhere; returning to it while its answer is on
    // the way shows that answer.
    if (key != m_shownKey)
        return;
    if (!result) {
        Retry& retry = m_retries[key];
        const qint64 wait = std::min(kLongestRetryMs, kFirstRetryMs << std::min(retry.failures, 10));
        ++retry.failures;
        retry.notBefore = platform::Clock::currentTime().addMSecs(wait);
        setState(State::failed());
        return;
    }
    m_retries.remove(key);
    m_cache.insert(key, *result);
    setState(State::ready(*result));
}

void LyricsService::setState(const State& s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged();
}
