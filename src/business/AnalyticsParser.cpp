#include "business/AnalyticsParser.h"

#include <QJsonArray>
#include <QJsonValue>
#include <cmath>

namespace AnalyticsParser {

namespace {

// A number (or a JSON Boolean); anything else is missing.
std::optional<double> number(const QJsonObject& row, const QString& key)
{
    const QJsonValue value = row.value(key);
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

// Toward zero; a number too large for a count is missing.
std::optional<qint64> integer(const QJsonObject& row, const QString& key)
{
    const auto value = number(row, key);
    if (!value || !(std::abs(*value) < 9.2e18))
        return std::nullopt;
    return qint64(std::trunc(*value));
}

} // namespace

QList<QJsonObject> rows(const std::optional<QJsonObject>& reply)
{
    if (!reply)
        return {};
    const QJsonValue data = reply->value(QStringLiteral("data"));
    if (data.isObject())
        return { data.toObject() };
    QList<QJsonObject> out;
    if (!data.isArray())
        return out;
    for (const QJsonValue& row : data.toArray()) {
        if (!row.isObject())
            return {};
        out << row.toObject();
    }
    return out;
}

std::optional<qint64> realtime(const std::optional<QJsonObject>& reply)
{
    const QList<QJsonObject> all = rows(reply);
    if (all.isEmpty())
        return std::nullopt;
    return integer(all.first(), QStringLiteral("visitors"));
}

AnalyticsOverview overview(const std::optional<QJsonObject>& reply)
{
    const QList<QJsonObject> all = rows(reply);
    const QJsonObject first = all.isEmpty() ? QJsonObject() : all.first();
    return {
        integer(first, QStringLiteral("visitors")).value_or(0),
        integer(first, QStringLiteral("pageviews")).value_or(0),
        number(first, QStringLiteral("bounce_rate")),
        number(first, QStringLiteral("avg_session_duration")),
    };
}

AnalyticsBreakdown breakdown(const std::optional<QJsonObject>& reply, const QString& label, const QString& fallback)
{
    AnalyticsBreakdown out;
    for (const QJsonObject& row : rows(reply)) {
        const QJsonValue value = row.value(label);
        const QString text = value.isString() && !value.toString().isEmpty() ? value.toString() : fallback;
        out.append({ text, integer(row, QStringLiteral("visitors")).value_or(0) });
    }
    return out;
}

} // namespace AnalyticsParser
