#include "ai_usage/ClaudeStats.h"

#include "ai_usage/JsonInteger.h"

#include <QJsonArray>
#include <QJsonValue>
#include <cmath>

namespace {

std::optional<QList<qint64>> integers(const QJsonValue& v)
{
    if (!v.isArray())
        return std::nullopt;
    QList<qint64> out;
    for (const QJsonValue& item : v.toArray()) {
        const auto i = jsonInteger(item);
        if (!i)
            return std::nullopt;
        out << *i;
    }
    return out;
}

std::optional<QList<double>> doubles(const QJsonValue& v)
{
    if (!v.isArray())
        return std::nullopt;
    QList<double> out;
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isDouble())
            return std::nullopt;
        out << item.toDouble();
    }
    return out;
}

template <typename T>
QJsonArray array(const QList<T>& values)
{
    QJsonArray out;
    for (const T& v : values)
        out.append(v);
    return out;
}

// Reads an optional key: absent or null gives nil; a value read gives it; anything else fails.
template <typename T, typename Read>
bool optionalKey(const QJsonObject& o, const char* key, std::optional<T>& into, Read read)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    into = read(v);
    return into.has_value();
}

} // namespace

QJsonObject ClaudeStats::toJson() const
{
    QJsonObject o { { "tokensToday", tokensToday }, { "messagesToday", messagesToday },
        { "toolCallsToday", toolCallsToday }, { "sessionsToday", sessionsToday }, { "project", project },
        { "streak", streak }, { "dayCounts", array(dayCounts) } };
    if (tokens30)
        o.insert("tokens30", *tokens30);
    if (costToday)
        o.insert("costToday", *costToday);
    if (cost30)
        o.insert("cost30", *cost30);
    if (dayTokens)
        o.insert("dayTokens", array(*dayTokens));
    if (dayCost)
        o.insert("dayCost", array(*dayCost));
    if (session)
        o.insert("session", session->toJson());
    if (weekly)
        o.insert("weekly", weekly->toJson());
    if (dayAllTokens)
        o.insert("dayAllTokens", array(*dayAllTokens));
    return o;
}

std::optional<ClaudeStats> ClaudeStats::fromJson(const QJsonObject& o)
{
    ClaudeStats s;
    const auto required = [&o](const char* key, qint64& into) {
        const auto v = jsonInteger(o.value(QLatin1String(key)));
        if (v)
            into = *v;
        return v.has_value();
    };
    if (!required("tokensToday", s.tokensToday) || !required("messagesToday", s.messagesToday)
        || !required("toolCallsToday", s.toolCallsToday) || !required("sessionsToday", s.sessionsToday)
        || !required("streak", s.streak))
        return std::nullopt;
    if (!o.value("project").isString())
        return std::nullopt;
    s.project = o.value("project").toString();
    const auto counts = integers(o.value("dayCounts"));
    if (!counts)
        return std::nullopt;
    s.dayCounts = *counts;

    const auto number = [](const QJsonValue& v) { return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt; };
    const auto estimate = [](const QJsonValue& v) {
        return v.isObject() ? ClaudeWindowEstimate::fromJson(v.toObject()) : std::nullopt;
    };
    if (!optionalKey(o, "tokens30", s.tokens30, jsonInteger) || !optionalKey(o, "costToday", s.costToday, number)
        || !optionalKey(o, "cost30", s.cost30, number) || !optionalKey(o, "dayTokens", s.dayTokens, integers)
        || !optionalKey(o, "dayCost", s.dayCost, doubles) || !optionalKey(o, "session", s.session, estimate)
        || !optionalKey(o, "weekly", s.weekly, estimate) || !optionalKey(o, "dayAllTokens", s.dayAllTokens, integers))
        return std::nullopt;
    return s;
}
