#include "ai_usage/CodexLogic.h"

#include "ai_usage/InternetDateTime.h"
#include "ai_usage/JsonInteger.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

namespace CodexLogic {

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// Lines end at LF, CR, CR LF and the Unicode line and paragraph separators.
std::vector<std::string_view> lines(const QByteArray& text)
{
    std::vector<std::string_view> out;
    const char* s = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = s[i];
        if (c == '\n' || c == '\r') {
            out.emplace_back(s + start, size_t(i - start));
            if (c == '\r' && i + 1 < n && s[i + 1] == '\n')
                ++i;
            start = i + 1;
        } else if (c == '\xe2' && i + 2 < n && s[i + 1] == '\x80' && (s[i + 2] == '\xa8' || s[i + 2] == '\xa9')) {
            out.emplace_back(s + start, size_t(i - start));
            i += 2;
            start = i + 1;
        }
    }
    if (start < n)
        out.emplace_back(s + start, size_t(n - start));
    return out;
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

qint64 integerOr0(const QJsonValue& v) { return jsonInteger(v).value_or(0); }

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

std::optional<CodexSnapshot> latest(const QByteArray& text)
{
    std::optional<CodexSnapshot> result;
    for (std::string_view line : lines(text)) {
        if (!contains(line, "token_count"))
            continue;
        const auto s = snapshot(QByteArray::fromRawData(line.data(), qsizetype(line.size())));
        if (!s)
            continue;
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
    }
    return result;
}

void addDays(const QByteArray& text, DayMap& days, const PriceLookup& price, const QTimeZone& zone)
{
    constexpr std::string_view kMarker = "\"turn_context\"";
    constexpr std::string_view kModel = "\"model\":\"";
    QString model;
    DayMap local;
    std::optional<qint64> lastTotal;
    for (std::string_view line : lines(text)) {
        if (contains(line, kMarker)) {
            const size_t at = line.find(kModel);
            if (at != std::string_view::npos) {
                const std::string_view rest = line.substr(at + kModel.size());
                const std::string_view name = rest.substr(0, rest.find('"'));
                model = QString::fromUtf8(name.data(), qsizetype(name.size()));
                continue;
            }
        }
        if (!contains(line, "token_count") || !contains(line, "last_token_usage"))
            continue;
        const auto top = object(line);
        if (!top)
            continue;
        const QJsonObject b = body(*top);
        if (!b.value("type").isString() || b.value("type").toString() != QLatin1String("token_count"))
            continue;
        const auto when = top->value("timestamp").isString() ? date(top->value("timestamp").toString()) : std::nullopt;
        if (!when || !b.value("info").isObject())
            continue;
        const QJsonObject info = b.value("info").toObject();
        if (!info.value("last_token_usage").isObject())
            continue;
        const QJsonObject last = info.value("last_token_usage").toObject();
        const auto total = jsonInteger(last.value("total_tokens"));
        if (!total || *total <= 0)
            continue;
        // Codex repeats a usage event with the same cumulative total; only an advance is new use.
        if (info.value("total_token_usage").isObject()) {
            if (const auto cumulative = jsonInteger(info.value("total_token_usage").toObject().value("total_tokens"))) {
                const bool repeat = lastTotal && *cumulative == *lastTotal;
                lastTotal = cumulative;
                if (repeat)
                    continue;
            }
        }
        const qint64 day = when->toTimeZone(zone).date().startOfDay(zone).toMSecsSinceEpoch();
        CodexDay& entry = local[day];
        entry.tokens = saturatingAdd(entry.tokens, *total);
        if (const auto rates = price(model)) {
            const qint64 input = integerOr0(last.value("input_tokens"));
            const qint64 cached = integerOr0(last.value("cached_input_tokens"));
            const qint64 output = integerOr0(last.value("output_tokens"));
            const double uncached = double(input) - double(cached);
            entry.cost += double(cached) * rates->cachedInput + std::max(uncached, 0.0) * rates->input
                + double(output) * rates->output;
        }
    }
    for (const auto& [day, entry] : local) {
        CodexDay& into = days[day];
        into.tokens = saturatingAdd(into.tokens, entry.tokens);
        into.cost += entry.cost;
    }
}

} // namespace CodexLogic
