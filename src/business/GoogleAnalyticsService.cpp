#include "business/GoogleAnalyticsService.h"

#include "business/GAReports.h"
#include "business/GoogleJWT.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Http.h"
#include "platform/Platform.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>
#include <cmath>

namespace {

const QString kAccount = QStringLiteral("ga_service_account");
const QString kPropertyKey = QStringLiteral("ga_property_id");
const char* const kMockVariable = "ORVINTA_MOCK_GA";
constexpr int kIntervalMs = 60000;
constexpr int kMockIntervalMs = 4000;
// A token is renewed once less than this is left of its life.
constexpr qint64 kRenewSeconds = 60;
// What the keyring says of the key stored or removed last, the key read for a refresh, and the
// token asked for with it.
const QString kKeyChoice = QStringLiteral("key");
const QString kKeyringRead = QStringLiteral("keyring read");
const QString kTokenChoice = QStringLiteral("token");

// https, or http to this machine only: the signed login must not cross the network in clear.
std::optional<QUrl> tokenAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https") || (scheme == QStringLiteral("http") && platform::Http::isLoopback(url)))
        return url;
    return std::nullopt;
}

} // namespace

// The four report answers of one refresh.
struct GoogleAnalyticsService::Round {
    int remaining = 4;
    std::optional<qint64> live;
    std::optional<AnalyticsOverview> overview;
    std::optional<AnalyticsBreakdown> pages;
    std::optional<AnalyticsBreakdown> sources;
    std::optional<QString> firstError;
};

GoogleAnalyticsService::GoogleAnalyticsService(
    Keychain& keychain, platform::Defaults& defaults, LiveActivityCenter& live, int timeoutMs, QObject* parent)
    : AnalyticsSource(defaults, live, QStringLiteral("google"), timeoutMs, parent)
    , m_keychain(keychain)
    , m_mock(qEnvironmentVariableIsSet(kMockVariable))
    , m_apiBase(m_mock ? platform::Http::serviceBase(
                             GAReports::apiBase().toString(), QUrl(qEnvironmentVariable(kMockVariable)))
                       : GAReports::apiBase())
    , m_property(property())
{
    if (const auto stored = account())
        m_connectedEmail = stored->clientEmail;
    // The keyring answers the first read later.
    connect(&m_keychain, &Keychain::keyChanged, this, [this](const QString& key) {
        if (key != kAccount)
            return;
        if (const auto stored = account(); stored && !m_connectedEmail)
            m_connectedEmail = stored->clientEmail;
        emit changed();
    });
    // Another property's figures are not this one's, nor are its answers still on their way.
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key != kPropertyKey || property() == m_property)
            return;
        m_property = property();
        dropFigures();
        emit changed();
    });
}

GoogleAnalyticsService& GoogleAnalyticsService::shared()
{
    static auto* service
        = new GoogleAnalyticsService(Keychain::shared(), platform::Defaults::shared(), LiveActivityCenter::shared());
    return *service;
}

std::optional<GoogleServiceAccount> GoogleAnalyticsService::account()
{
    const auto text = m_keychain.get(kAccount);
    if (!text)
        return std::nullopt;
    const auto parsed = GoogleServiceAccount::fromJson(text->toUtf8());
    if (const auto* found = std::get_if<GoogleServiceAccount>(&parsed))
        return *found;
    return std::nullopt;
}

int GoogleAnalyticsService::intervalMs() const
{
    return m_mock ? kMockIntervalMs : kIntervalMs;
}

std::optional<QString> GoogleAnalyticsService::property() const
{
    return GAReports::propertyID(m_defaults.stringValue(kPropertyKey, QString()));
}

void GoogleAnalyticsService::refresh()
{
    // A key saved or cleared while the keyring is being asked makes its answer stale.
    m_keychain.fetch(kAccount, this,
        m_gate.guard(m_gate.ask(kKeyringRead), [this](const std::optional<QString>&) { request(); }));
}

void GoogleAnalyticsService::request()
{
    const auto stored = account();
    if (!stored)
        return;
    const auto id = property();
    if (!id)
        return;
    const AnswerGate::Ticket round = beginRound();
    withToken(*stored, m_gate.guard(round, [this, property = *id, email = stored->clientEmail, round](const auto& token) {
        if (const auto* error = std::get_if<GAError>(&token)) {
            fail(error->description());
            return;
        }
        fetchAll(property, std::get<QString>(token), email, round);
    }));
}

void GoogleAnalyticsService::withToken(const GoogleServiceAccount& account, TokenDone done)
{
    const QDateTime now = platform::Clock::currentTime();
    if (m_token && m_token->expires > now.addSecs(kRenewSeconds)) {
        done(m_token->value);
        return;
    }
    const auto jwt = GoogleJWT::make(account, now, GoogleJWT::analyticsScope());
    if (const auto* error = std::get_if<GAError>(&jwt)) {
        done(*error);
        return;
    }
    const auto address = tokenAddress(account.tokenURI);
    if (!address) {
        done(GAError::badResponse(QStringLiteral("Bad token address in key file.")));
        return;
    }

    platform::HttpRequest request;
    request.method = "POST";
    request.url = *address;
    request.headers = { { "Content-Type", "application/x-www-form-urlencoded" } };
    request.body = "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion="
        + std::get<QString>(jwt).toLatin1();
    request.timeoutMs = m_timeoutMs;
    request.maxBodyBytes = kMaxReplyBytes;
    request.carriesSecret = true;
    // A token asked for before the key changed belongs to the old key: the gate drops it.
    m_gate.send(m_gate.ask(kTokenChoice), std::move(request), this,
        [this, done = std::move(done)](const platform::HttpResponse& response) {
            // An answer cut off at its bound is said as such, not read as a refusal.
            if (response.status == 0 || response.tooLarge) {
                done(GAError::badResponse(response.error));
                return;
            }
            // The status is not looked at: Google explains a refusal in the body.
            const QJsonDocument document = QJsonDocument::fromJson(response.body);
            const QJsonObject reply = document.object();
            const QJsonValue access = reply.value(QStringLiteral("access_token"));
            if (access.isString()) {
                const QJsonValue lifetime = reply.value(QStringLiteral("expires_in"));
                const double seconds = lifetime.isDouble() && std::isfinite(lifetime.toDouble())
                    ? std::clamp(lifetime.toDouble(), 0.0, 1e9)
                    : 3600.0;
                m_token = Token { access.toString(), platform::Clock::currentTime().addMSecs(qint64(seconds * 1000)) };
                done(access.toString());
                return;
            }
            QString reason = QStringLiteral("Google refused the login.");
            if (reply.value(QStringLiteral("error_description")).isString())
                reason = reply.value(QStringLiteral("error_description")).toString();
            else if (reply.value(QStringLiteral("error")).isString())
                reason = reply.value(QStringLiteral("error")).toString();
            done(GAError::badResponse(QStringLiteral("Google sign-in failed: ") + reason));
        });
}

void GoogleAnalyticsService::fetchAll(
    const QString& property, const QString& token, const QString& email, const AnswerGate::Ticket& ticket)
{
    const int days = m_figures.days;
    auto round = std::make_shared<Round>();
    // Each answer fills its own slot; the first failure is the one shown. A reply that is not the
    // report asked for is a failure like any other.
    auto report = [this, round, property, email](auto read) {
        return [this, round, property, email, read](const auto& reply, const auto& error) {
            const std::optional<QString> failure = error ? std::optional(friendly(*error, email, property))
                : read(*round, reply)                    ? std::nullopt
                                                         : std::optional(QStringLiteral("Unexpected response"));
            if (failure && !round->firstError)
                round->firstError = failure;
            if (--round->remaining == 0)
                finish(*round);
        };
    };
    post(ticket, GAReports::realtimeURL(property, m_apiBase), GAReports::realtimeBody(), token,
        report([](Round& r, const auto& reply) { return (r.live = GAReports::parseRealtime(reply)).has_value(); }));
    post(ticket, GAReports::reportURL(property, m_apiBase), GAReports::overviewBody(days), token,
        report([](Round& r, const auto& reply) { return (r.overview = GAReports::parseOverview(reply)).has_value(); }));
    post(ticket, GAReports::reportURL(property, m_apiBase),
        GAReports::breakdownBody(QStringLiteral("pagePath"), QStringLiteral("screenPageViews"), days, 4), token,
        report([](Round& r, const auto& reply) {
            return (r.pages = GAReports::parseBreakdown(reply, QStringLiteral("screenPageViews"), QStringLiteral("/")))
                .has_value();
        }));
    post(ticket, GAReports::reportURL(property, m_apiBase),
        GAReports::breakdownBody(QStringLiteral("sessionSource"), QStringLiteral("sessions"), days, 4), token,
        report([](Round& r, const auto& reply) {
            return (r.sources = GAReports::parseBreakdown(reply, QStringLiteral("sessions"), QStringLiteral("Direct")))
                .has_value();
        }));
}

void GoogleAnalyticsService::finish(const Round& round)
{
    if (round.firstError) {
        fail(*round.firstError);
        return;
    }
    m_figures.loading = false;
    m_figures.error.reset();
    m_figures.outdated = false;
    setLive(round.live);
    if (round.overview) {
        m_figures.visitors = round.overview->visitors;
        m_figures.pageviews = round.overview->pageviews;
        m_figures.bounceRate = round.overview->bounce;
        m_figures.avgSeconds = round.overview->avg;
    }
    m_figures.pages = round.pages.value_or(AnalyticsBreakdown());
    m_figures.referrers = round.sources.value_or(AnalyticsBreakdown());
    emit changed();
}

void GoogleAnalyticsService::fail(const QString& error)
{
    m_figures.loading = false;
    m_figures.error = error;
    m_figures.outdated = true;
    liveFailed();
    emit changed();
}

void GoogleAnalyticsService::post(
    const AnswerGate::Ticket& round, const QUrl& url, const QJsonObject& body, const QString& bearer, Done done)
{
    platform::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = { { "Authorization", "Bearer " + bearer.toUtf8() }, { "Content-Type", "application/json" } };
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    send(round, std::move(request),
        [this, bearer](const platform::HttpResponse& response) {
            // A refused token is not tried again until it would have expired.
            if (response.status == 401 && m_token && m_token->value == bearer)
                m_token.reset();
            return response.error;
        },
        std::move(done));
}

QString GoogleAnalyticsService::friendly(const QString& error, const QString& email, const QString& property)
{
    if (error.startsWith(QStringLiteral("HTTP 403")))
        return "No access. Add " + email + " as a Viewer on property " + property + ".";
    if (error.startsWith(QStringLiteral("HTTP 404")) || error.startsWith(QStringLiteral("HTTP 400")))
        return "Google didn't accept property " + property + ". Check the property ID.";
    return error;
}

std::optional<QString> GoogleAnalyticsService::saveKey(const QString& text)
{
    const auto parsed = GoogleServiceAccount::fromJson(text.toUtf8());
    if (const auto* error = std::get_if<GAError>(&parsed))
        return error->description();
    const auto& stored = std::get<GoogleServiceAccount>(parsed);
    // Only proves the key can be read; it is read again for every login.
    const auto key = GoogleJWT::privateKey(stored);
    if (const auto* error = std::get_if<GAError>(&key))
        return error->description();
    m_token.reset();
    // Whatever was read with another key is not this one's, nor is anything still on its way.
    forget();
    const AnswerGate::Ticket saving = m_gate.ask(kKeyChoice);
    m_keychain.set(text, kAccount, this, m_gate.guard(saving, [this](Keychain::SetResult result) {
        if (result != Keychain::SetResult::Failed)
            return;
        forget();
        if (const auto kept = account())
            m_connectedEmail = kept->clientEmail;
        emit keyNotSaved();
        emit changed();
    }));
    // A keyring that refused at once has been handled.
    if (!m_gate.wanted(saving))
        return std::nullopt;
    m_connectedEmail = stored.clientEmail;
    emit changed();
    refresh();
    return std::nullopt;
}

void GoogleAnalyticsService::clearKey()
{
    forget();
    m_keychain.set(QString(), kAccount, this, m_gate.guard(m_gate.ask(kKeyChoice), [this](Keychain::SetResult result) {
        if (result != Keychain::SetResult::Failed)
            return;
        // The key is back; its figures come with the next refresh.
        if (const auto kept = account())
            m_connectedEmail = kept->clientEmail;
        m_figures.error = QStringLiteral("Couldn't remove the key from your keyring");
        emit changed();
    }));
    emit changed();
}

void GoogleAnalyticsService::forget()
{
    m_gate.dropAll();
    m_token.reset();
    m_connectedEmail.reset();
    dropFigures();
}
