#include "business/AnalyticsParser.h"

#include <QJsonArray>
#include <QJsonValue>
#include <cmath>

namespace AnalyticsParser {

namespace {

// Longer texts from the service are cut: they go into one line under the figures.
constexpr qsizetype kMaxMessage = 160;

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

// The reply says itself that it failed.
bool refused(const QJsonObject& reply)
{
    const QJsonValue status = reply.value(QStringLiteral("status"));
    return status.isString() && status.toString() != QLatin1String("success");
}

} // namespace

std::optional<QList<QJsonObject>> rows(const std::optional<QJsonObject>& reply)
{
    if (!reply || refused(*reply))
        return std::nullopt;
    const QJsonValue data = reply->value(QStringLiteral("data"));
    if (data.isObject())
        return QList<QJsonObject> { data.toObject() };
    if (!data.isArray())
        return std::nullopt;
    QList<QJsonObject> out;
    for (const QJsonValue& row : data.toArray()) {
        if (!row.isObject())
            return std::nullopt;
        out << row.toObject();
    }
    return out;
}

std::optional<qint64> realtime(const std::optional<QJsonObject>& reply)
{
    const auto all = rows(reply);
    if (!all || all->isEmpty())
        return std::nullopt;
    return integer(all->first(), QStringLiteral("visitors"));
}

std::optional<AnalyticsOverview> overview(const std::optional<QJsonObject>& reply)
{
    const auto all = rows(reply);
    if (!all || all->isEmpty())
        return std::nullopt;
    const QJsonObject& first = all->first();
    const auto visitors = integer(first, QStringLiteral("visitors"));
    const auto pageviews = integer(first, QStringLiteral("pageviews"));
    if (!visitors || !pageviews)
        return std::nullopt;
    return AnalyticsOverview {
        *visitors,
        *pageviews,
        number(first, QStringLiteral("bounce_rate")),
        number(first, QStringLiteral("avg_session_duration")),
    };
}

std::optional<AnalyticsBreakdown> breakdown(
    const std::optional<QJsonObject>& reply, const QString& label, const QString& fallback)
{
    const auto all = rows(reply);
    if (!all)
        return std::nullopt;
    AnalyticsBreakdown out;
    for (const QJsonObject& row : *all) {
        const auto visitors = integer(row, QStringLiteral("visitors"));
        if (!visitors)
            return std::nullopt;
        const QJsonValue value = row.value(label);
        const QString text = value.isString() && !value.toString().isEmpty() ? value.toString() : fallback;
        out.append({ text, *visitors });
    }
    return out;
}

QString failure(const std::optional<QJsonObject>& reply)
{
    const QJsonValue message = reply ? reply->value(QStringLiteral("message")) : QJsonValue();
    if (reply && refused(*reply) && message.isString() && !message.toString().trimmed().isEmpty())
        return QStringLiteral("DataFast: ") + message.toString().simplified().left(kMaxMessage);
    return QStringLiteral("Unexpected response");
}

} // namespace AnalyticsParser
