/*
 * Loads dollar-based exchange rates over HTTP and keeps the last good table in memory and in the
 * settings. A request for fresh rates starts at the first source; each reply that does not parse
 * moves on to the next, and one common end step stores the result, signals the change and runs the
 * waiting callbacks. The loading flag lets one load serve all callers that ask while it runs. A
 * failed load leaves the old table and its time in place.
 */
#include "widgets/RatesService.h"

#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "platform/Http.h"
#include "widgets/RatesParser.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace {

const QString kCacheKey = QStringLiteral("rates_cache");
const QString kSourceKey = QStringLiteral("rates_source");
const QString kDateKey = QStringLiteral("rates_cache_date");
constexpr qint64 kFreshSeconds = 3600;
constexpr qint64 kMaxReplyBytes = 1024 * 1024;

// A stored table the way a load leaves it: codes to positive finite numbers.
std::optional<QMap<QString, double>> decodeCache(const QByteArray& bytes)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QMap<QString, double> table;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const double rate = it.value().toDouble();
        // One bad entry drops the whole stored table, unlike a reply, where only that entry is
        // skipped. The negated comparison also catches NaN.
        if (!it.value().isDouble() || !(rate > 0) || !std::isfinite(rate))
            return std::nullopt;
        table.insert(it.key(), rate);
    }
    return table;
}

QUrl sourceURL(platform::Defaults& defaults, const QString& overrideKey, const QString& host, const QString& path)
{
    const QUrl override(defaults.stringValue(overrideKey, QString()));
    // The paths begin with a slash, so one at the end of the base is removed to avoid a double
    // one.
    return QUrl(platform::Http::serviceBase(host, override).toString(QUrl::StripTrailingSlash) + path);
}

} // namespace

RatesService::RatesService(platform::Defaults& defaults, int timeoutMs, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_timeoutMs(timeoutMs)
    , m_sources {
        { primaryName(),
            sourceURL(defaults, "rates_primary_base_url", QStringLiteral("open.er-api.com"), "/v6/latest/USD") },
        { fallbackName(),
            sourceURL(defaults, "rates_fallback_base_url", QStringLiteral("api.frankfurter.dev"),
                "/v1/latest?base=USD") },
    }
{
    // Defaults that hold until the cache, read next, or a load replaces them; with the dollar
    // alone the table never counts as fresh.
    m_rates.insert(QStringLiteral("USD"), 1.0);
    m_source = primaryName();
    readCache();
}

RatesService& RatesService::shared()
{
    // Created on first use and never deleted, so no destructor runs at program exit.
    static auto* instance = new RatesService(platform::Defaults::shared());
    return *instance;
}

const QString& RatesService::primaryName()
{
    static const QString name = QStringLiteral("ExchangeRate-API");
    return name;
}

const QString& RatesService::fallbackName()
{
    static const QString name = QStringLiteral("Frankfurter (ECB)");
    return name;
}

// Tells the sources apart by the start of the name; a name that does not begin with "Frankfurter"
// gets the first source's site.
QUrl RatesService::site(const QString& source)
{
    return source.startsWith("Frankfurter") ? QUrl("https://frankfurter.dev") : QUrl("https://www.exchangerate-api.com");
}

void RatesService::readCache()
{
    const auto bytes = m_defaults.dataValue(kCacheKey);
    if (!bytes)
        return;
    const auto table = decodeCache(*bytes);
    if (!table)
        return;
    // The rates are used even when the source name is missing. The time then stays unset, so the
    // table counts as stale and the next request reloads it.
    m_rates = *table;
    const auto source = m_defaults.stringValue(kSourceKey);
    if (!source)
        return;
    m_source = *source;
    m_updated = m_defaults.dateValue(kDateKey);
}

bool RatesService::isFresh() const
{
    // A time in the future gives a negative difference, which passes. At exactly 3600 s the table
    // is stale.
    return m_updated && m_updated->msecsTo(platform::Clock::currentTime()) < kFreshSeconds * 1000 && m_rates.size() >= 2;
}

void RatesService::ensureFresh()
{
    if (isFresh() || m_loading)
        return;
    m_loading = true;
    fetch(0);
}

void RatesService::ensureFresh(std::function<void()> done)
{
    if (isFresh()) {
        done();
        return;
    }
    // Queued before the load is asked for, so the callback is in the list however soon the load
    // ends. If a load is already running, the call below does nothing and this callback waits for
    // that one.
    m_waiting.append(std::move(done));
    ensureFresh();
}

// Index 0 is the primary source and 1 the fallback; 2 is past the end and finishes the load as
// failed.
void RatesService::fetch(int index)
{
    if (index >= m_sources.size()) {
        finish(std::nullopt, QString());
        return;
    }
    const Source source = m_sources.at(index);
    platform::HttpRequest request;
    request.url = source.url;
    request.timeoutMs = m_timeoutMs;
    request.maxBodyBytes = kMaxReplyBytes;
    // The status and any error are not looked at: a body that reads as a table is a table. Loads
    // never overlap, so the one under way is the one answer wanted.
    m_gate.send(m_gate.ask(), std::move(request), this,
        [this, index, name = source.name](const platform::HttpResponse& response) {
            const auto table = response.body.isEmpty() ? std::nullopt : RatesParser::parse(response.body);
            if (table)
                finish(table, name);
            else
                fetch(index + 1);
        });
}

void RatesService::finish(const std::optional<QMap<QString, double>>& table, const QString& source)
{
    // Cleared before the signal and the callbacks, so that either may start a new load.
    m_loading = false;
    if (table && !source.isEmpty()) {
        m_rates = *table;
        m_updated = platform::Clock::currentTime();
        m_source = source;
        m_failed = false;
        QJsonObject json;
        for (auto it = table->begin(); it != table->end(); ++it)
            json.insert(it.key(), it.value());
        // The table, its time and its source are written together because reading the cache needs
        // the source name before it takes the time.
        m_defaults.setData(kCacheKey, QJsonDocument(json).toJson(QJsonDocument::Compact));
        m_defaults.setDate(kDateKey, *m_updated);
        m_defaults.setString(kSourceKey, source);
    } else {
        // The rates, time and source stay untouched, so older rates remain usable and a stale
        // table is tried again at the next request.
        m_failed = true;
    }
    emit changed();
    // The list is emptied before the callbacks run, so one that asks again joins the next round
    // instead of changing the list being walked. Each callback runs once.
    const QList<std::function<void()>> waiting = std::exchange(m_waiting, {});
    for (const auto& done : waiting)
        done();
}

std::optional<QString> RatesService::updatedText(const QDateTime& now, const QLocale& locale) const
{
    if (!m_updated)
        return std::nullopt;
    // A time later than now gives a negative difference and also reads as just now.
    if (m_updated->msecsTo(now) < 60 * 1000)
        return QStringLiteral("updated just now");
    return "updated " + platform::DateFormat::relativeShort(*m_updated, now, locale.name());
}

QList<UnitDef> RatesService::currencies() const
{
    const QMap<QString, double> snapshot = m_rates;
    QList<UnitDef> units;
    // QMap keeps its keys in plain string order already.
    for (auto it = snapshot.begin(); it != snapshot.end(); ++it) {
        const double rate = it.value();
        // The first function turns the currency into dollars, the second dollars into the
        // currency: at 0.92, 92 becomes 100 and 100 becomes 92. The rate is captured by value, so
        // a unit keeps its rate after the table is replaced.
        units.append({ it.key(), it.key(), [rate](double x) { return x / rate; }, [rate](double x) { return x * rate; } });
    }
    return units;
}
