#include "ai_usage/CodexLogic.h"

#include "ai_usage/InternetDateTime.h"
#include "ai_usage/JsonInteger.h"
#include "ai_usage/TextFind.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <cstring>
#include <initializer_list>
#include <simdjson.h>
#include <vector>

namespace CodexLogic {

namespace {

namespace dom = simdjson::dom;

constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// Calls fn with every line of text that contains one of the needles. Lines end at LF, CR, CR LF
// and the Unicode line and paragraph separators. Logs are large and few of their lines matter, so
// the needles are looked for in the whole text and only the lines around a find are split.
struct Needle {
    std::string_view text;
    // Two places of text whose characters seldom meet at that distance (see TextFind).
    size_t a, b;
};
constexpr Needle kTokenCount { "token_count", 2, 8 };
constexpr Needle kTurnContext { "turn_context", 2, 10 };

template <class Fn>
void forEachLineWith(std::string_view text, std::initializer_list<Needle> needles, Fn&& fn)
{
    const char* const s = text.data();
    const size_t n = text.size();
    std::vector<size_t> next;
    const auto find = [&](const Needle& needle, size_t from) {
        const char* hit = from < n ? TextFind::find(s + from, n - from, needle.text, needle.a, needle.b) : nullptr;
        return hit ? size_t(hit - s) : n;
    };
    for (const Needle& needle : needles)
        next.push_back(find(needle, 0));
    size_t from = 0;
    while (true) {
        const size_t hit = *std::min_element(next.begin(), next.end());
        if (hit >= n)
            return;
        const void* before = memrchr(s + from, '\n', hit - from);
        const size_t begin = before ? size_t(static_cast<const char*>(before) - s) + 1 : from;
        const void* after = memchr(s + hit, '\n', n - hit);
        const size_t end = after ? size_t(static_cast<const char*>(after) - s) : n;
        // The other terminators are rare: split the stretch between two line feeds at them.
        size_t start = begin;
        for (size_t i = begin; i < end; ++i) {
            const char c = s[i];
            if (c == '\r') {
                fn(std::string_view(s + start, i - start));
                start = i + 1;
            } else if (c == '\xe2' && i + 2 < end && s[i + 1] == '\x80' && (s[i + 2] == '\xa8' || s[i + 2] == '\xa9')) {
                fn(std::string_view(s + start, i - start));
                i += 2;
                start = i + 1;
            }
        }
        fn(std::string_view(s + start, end - start));
        from = end + 1;
        for (size_t k = 0; k < next.size(); ++k)
            if (next[k] < from)
                next[k] = find(needles.begin()[k], from);
    }
}

bool contains(std::string_view line, std::string_view part) { return line.find(part) != std::string_view::npos; }

std::optional<QJsonObject> object(std::string_view line)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), qsizetype(line.size())));
    return doc.isObject() ? std::optional(doc.object()) : std::nullopt;
}

QJsonObject body(const QJsonObject& top)
{
    const QJsonValue payload = top.value("payload");
    return payload.isObject() ? payload.toObject() : top;
}

// A JSON number that is exactly a whole number within 64 bits, as jsonInteger reads it.
std::optional<qint64> integer(simdjson::simdjson_result<dom::element> v)
{
    dom::element e;
    if (v.get(e))
        return std::nullopt;
    switch (e.type()) {
    case dom::element_type::INT64:
        return e.get_int64().value_unsafe();
    case dom::element_type::DOUBLE: {
        const double d = e.get_double().value_unsafe();
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return qint64(d);
    }
    default: // past the 64-bit range, or no number
        return std::nullopt;
    }
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 out;
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? kMax : std::numeric_limits<qint64>::min();
    return out;
}

std::optional<QDateTime> secondsSince1970(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1.0e12)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), QTimeZone::utc());
}

} // namespace

std::optional<QDateTime> date(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QByteArray utf8 = text->toUtf8();
    const auto ms = InternetDateTime::parse(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms, QTimeZone::utc());
}

std::optional<double> number(const QJsonValue& v)
{
    if (v.isDouble())
        return v.toDouble();
    if (!v.isString())
        return std::nullopt;
    const QByteArray text = v.toString().toUtf8();
    const char* begin = text.constData();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    double out = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, out, std::chars_format::general);
    // Only plain decimal text that is wholly a finite number.
    if (ec != std::errc() || ptr != end || begin == end || !std::isfinite(out))
        return std::nullopt;
    return out;
}

std::optional<RateWindow> window(const QJsonValue& v, const std::optional<QDateTime>& recorded)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    const auto used = number(o.value("used_percent"));
    if (!used)
        return std::nullopt;
    RateWindow w;
    w.usedPercent = *used;
    if (const auto at = number(o.value("resets_at")))
        w.resetsAt = secondsSince1970(*at);
    else if (const auto in = number(o.value("resets_in_seconds")); in && recorded && std::isfinite(*in) && std::fabs(*in) < 1.0e12)
        w.resetsAt = recorded->addMSecs(qint64(std::llround(*in * 1000.0)));
    if (const auto minutes = number(o.value("window_minutes"))) {
        const double t = std::trunc(*minutes);
        if (std::fabs(t) < 9.2e18)
            w.windowMinutes = qint64(t);
    }
    return w;
}

std::optional<CodexSnapshot> snapshot(const QByteArray& line)
{
    const std::string_view text(line.constData(), size_t(line.size()));
    if (!contains(text, "token_count"))
        return std::nullopt;
    const auto top = object(text);
    if (!top)
        return std::nullopt;
    const QJsonObject b = body(*top);
    if (b.value("type").toString() != QLatin1String("token_count") || !b.value("type").isString())
        return std::nullopt;
    CodexSnapshot s;
    if (top->value("timestamp").isString())
        s.recorded = date(top->value("timestamp").toString());
    const QJsonValue limits = b.value("rate_limits");
    if (limits.isObject()) {
        const QJsonObject l = limits.toObject();
        s.primary = window(l.value("primary"), s.recorded);
        s.secondary = window(l.value("secondary"), s.recorded);
        const QString plan = l.value("plan_type").toString();
        if (l.value("plan_type").isString() && !plan.isEmpty())
            s.plan = plan.left(1).toUpper() + plan.mid(1);
        if (l.value("credits").isObject()) {
            const QJsonObject c = l.value("credits").toObject();
            if (c.value("unlimited").isBool() && c.value("unlimited").toBool())
                s.credits = QStringLiteral("Unlimited");
            else if (c.value("balance").isString())
                s.credits = c.value("balance").toString();
            else if (const auto balance = number(c.value("balance")))
                s.credits = QString::asprintf("%g", *balance);
            else
                s.credits = QStringLiteral("0");
        }
    }
    const QJsonValue info = b.value("info");
    if (info.isObject() && info.toObject().value("total_token_usage").isObject())
        s.totalTokens = jsonInteger(info.toObject().value("total_token_usage").toObject().value("total_tokens"));
    if (!s.primary && !s.secondary && !s.totalTokens)
        return std::nullopt;
    return s;
}

std::optional<CodexSnapshot> latest(const QByteArray& text, std::optional<CodexSnapshot> before)
{
    std::optional<CodexSnapshot> result = std::move(before);
    forEachLineWith(std::string_view(text.constData(), size_t(text.size())), { kTokenCount }, [&](std::string_view line) {
        const auto s = snapshot(QByteArray::fromRawData(line.data(), qsizetype(line.size())));
        if (!s)
            return;
        CodexSnapshot merged = result.value_or(CodexSnapshot {});
        const auto take = [](auto& into, const auto& from) {
            if (from)
                into = from;
        };
        take(merged.primary, s->primary);
        take(merged.secondary, s->secondary);
        take(merged.totalTokens, s->totalTokens);
        take(merged.recorded, s->recorded);
        take(merged.plan, s->plan);
        take(merged.credits, s->credits);
        result = merged;
    });
    return result;
}

DayCounter::DayCounter(PriceLookup price, const QTimeZone& zone)
    : m_price(std::move(price))
    , m_zone(zone)
{
}

qint64 DayCounter::dayOf(qint64 ms)
{
    if (ms < m_dayStart || ms >= m_dayEnd) {
        const QDate date = QDateTime::fromMSecsSinceEpoch(ms, m_zone).date();
        m_dayStart = date.startOfDay(m_zone).toMSecsSinceEpoch();
        m_dayEnd = date.addDays(1).startOfDay(m_zone).toMSecsSinceEpoch();
    }
    return m_dayStart;
}

void DayCounter::add(std::string_view lines)
{
    constexpr std::string_view kMarker = "\"turn_context\"";
    constexpr std::string_view kModel = "\"model\":\"";
    // Usage lines are many, so they are read with simdjson, which also checks the whole line.
    thread_local simdjson::dom::parser parser;
    forEachLineWith(lines, { kTokenCount, kTurnContext }, [&](std::string_view line) {
        if (contains(line, kMarker)) {
            const size_t at = line.find(kModel);
            if (at != std::string_view::npos) {
                const std::string_view rest = line.substr(at + kModel.size());
                const std::string_view name = rest.substr(0, rest.find('"'));
                m_model = QString::fromUtf8(name.data(), qsizetype(name.size()));
                return;
            }
        }
        if (!contains(line, "token_count") || !contains(line, "last_token_usage"))
            return;
        dom::element top;
        if (parser.parse(line.data(), line.size()).get(top) || !top.is_object())
            return;
        dom::object body = top.get_object().value_unsafe();
        if (dom::object payload; !top["payload"].get_object().get(payload))
            body = payload;
        std::string_view type;
        if (body["type"].get_string().get(type) || type != "token_count")
            return;
        std::string_view stamp;
        if (top["timestamp"].get_string().get(stamp))
            return;
        const auto when = InternetDateTime::parse(stamp);
        dom::object info, last;
        if (!when || body["info"].get_object().get(info) || info["last_token_usage"].get_object().get(last))
            return;
        const auto total = integer(last["total_tokens"]);
        if (!total || *total <= 0)
            return;
        // Codex repeats a usage event with the same cumulative total; only an advance is new use.
        if (dom::object cumulativeUsage; !info["total_token_usage"].get_object().get(cumulativeUsage)) {
            if (const auto cumulative = integer(cumulativeUsage["total_tokens"])) {
                const bool repeat = m_lastTotal && *cumulative == *m_lastTotal;
                m_lastTotal = cumulative;
                if (repeat)
                    return;
            }
        }
        CodexDay& entry = m_days[dayOf(*when)];
        entry.tokens = saturatingAdd(entry.tokens, *total);
        if (m_pricedModel != m_model) {
            m_rates = m_price(m_model);
            m_pricedModel = m_model;
        }
        if (m_rates) {
            const qint64 input = integer(last["input_tokens"]).value_or(0);
            const qint64 cached = integer(last["cached_input_tokens"]).value_or(0);
            const qint64 output = integer(last["output_tokens"]).value_or(0);
            const double uncached = double(input) - double(cached);
            entry.cost += double(cached) * m_rates->cachedInput + std::max(uncached, 0.0) * m_rates->input
                + double(output) * m_rates->output;
        }
    });
}

void addInto(DayMap& days, const DayMap& more)
{
    for (const auto& [day, entry] : more) {
        CodexDay& into = days[day];
        into.tokens = saturatingAdd(into.tokens, entry.tokens);
        into.cost += entry.cost;
    }
}

} // namespace CodexLogic
