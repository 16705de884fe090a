#include "business/GAReports.h"

#include <QJsonValue>
#include <QStringList>
#include <charconv>
#include <cmath>

namespace GAReports {

namespace {

QJsonArray named(const QString& name)
{
    return { QJsonObject { { QStringLiteral("name"), name } } };
}

// The reply is a report of exactly these metrics: its headers name them, in the order asked.
bool reports(const std::optional<QJsonObject>& reply, const QStringList& metrics)
{
    if (!reply)
        return false;
    const QJsonValue headers = reply->value(QStringLiteral("metricHeaders"));
    if (!headers.isArray() || headers.toArray().size() != metrics.size())
        return false;
    const QJsonArray list = headers.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].toObject().value(QStringLiteral("name")) != metrics[i])
            return false;
    }
    return true;
}

// A report's rows: none when they are there but not a list of objects; no "rows" is no data.
std::optional<QList<QJsonObject>> rows(const QJsonObject& report)
{
    QList<QJsonObject> out;
    if (!report.contains(QStringLiteral("rows")))
        return out;
    const QJsonValue rows = report.value(QStringLiteral("rows"));
    if (!rows.isArray())
        return std::nullopt;
    for (const QJsonValue& row : rows.toArray()) {
        if (!row.isObject())
            return std::nullopt;
        out << row.toObject();
    }
    return out;
}

QStringList values(const QJsonObject& row, const QString& member)
{
    QStringList out;
    const QJsonValue list = row.value(member);
    if (!list.isArray())
        return out;
    for (const QJsonValue& entry : list.toArray()) {
        if (!entry.isObject())
            return {};
        const QJsonValue value = entry.toObject().value(QStringLiteral("value"));
        out << (value.isString() ? value.toString() : QString());
    }
    return out;
}

// The ASCII bytes of a number's text, one leading "+" dropped; none for anything else.
std::optional<QByteArray> numberText(const QString& text)
{
    QByteArray bytes = text.toLatin1();
    if (text.isEmpty() || bytes.size() != text.size())
        return std::nullopt;
    if (bytes.startsWith('+')) {
        bytes.remove(0, 1);
        if (bytes.startsWith('+') || bytes.startsWith('-'))
            return std::nullopt;
    }
    return bytes;
}

// A decimal integer with an optional sign, nothing else.
std::optional<qint64> integer(const QString& text)
{
    const auto bytes = numberText(text);
    qint64 value = 0;
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    const auto [end, error] = std::from_chars(bytes->constData(), bytes->constData() + bytes->size(), value);
    if (error != std::errc() || end != bytes->constData() + bytes->size())
        return std::nullopt;
    return value;
}

// The whole text as a finite floating-point literal.
std::optional<double> decimal(const QString& text)
{
    const auto bytes = numberText(text);
    double value = 0;
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    const auto [end, error] = std::from_chars(bytes->constData(), bytes->constData() + bytes->size(), value);
    if (error != std::errc() || end != bytes->constData() + bytes->size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Toward zero; none for what is unreadable or does not fit.
std::optional<qint64> truncated(const std::optional<double>& value)
{
    constexpr double limit = 9.2e18;
    if (!value || !(std::abs(*value) < limit))
        return std::nullopt;
    return qint64(std::trunc(*value));
}

} // namespace

std::optional<QString> propertyID(const QString& text)
{
    QString id = text.trimmed();
    id.remove(QStringLiteral("properties/"));
    if (id.isEmpty())
        return std::nullopt;
    for (QChar ch : id)
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
    return id;
}

const QUrl& apiBase()
{
    static const QUrl base(QStringLiteral("https://analyticsdata.googleapis.com"));
    return base;
}

QUrl reportURL(const QString& property, const QUrl& base)
{
    return QUrl(base.toString(QUrl::StripTrailingSlash) + "/v1beta/properties/" + property + ":runReport");
}

QUrl realtimeURL(const QString& property, const QUrl& base)
{
    return QUrl(base.toString(QUrl::StripTrailingSlash) + "/v1beta/properties/" + property + ":runRealtimeReport");
}

const QJsonObject& realtimeBody()
{
    static const QJsonObject body { { QStringLiteral("metrics"), named(QStringLiteral("activeUsers")) } };
    return body;
}

QJsonArray range(int days)
{
    return { QJsonObject {
        { QStringLiteral("startDate"), QString::number(days) + QStringLiteral("daysAgo") },
        { QStringLiteral("endDate"), QStringLiteral("today") },
    } };
}

QJsonObject overviewBody(int days)
{
    QJsonArray metrics;
    for (const char* name : { "activeUsers", "screenPageViews", "bounceRate", "averageSessionDuration" })
        metrics.append(QJsonObject { { QStringLiteral("name"), QString::fromLatin1(name) } });
    return { { QStringLiteral("dateRanges"), range(days) }, { QStringLiteral("metrics"), metrics } };
}

QJsonObject breakdownBody(const QString& dimension, const QString& metric, int days, int limit)
{
    const QJsonObject order {
        { QStringLiteral("metric"), QJsonObject { { QStringLiteral("metricName"), metric } } },
        { QStringLiteral("desc"), true },
    };
    return {
        { QStringLiteral("dateRanges"), range(days) },
        { QStringLiteral("dimensions"), named(dimension) },
        { QStringLiteral("metrics"), named(metric) },
        { QStringLiteral("orderBys"), QJsonArray { order } },
        { QStringLiteral("limit"), QString::number(limit) },
    };
}

std::optional<AnalyticsOverview> parseOverview(const std::optional<QJsonObject>& reply)
{
    if (!reports(reply, { QStringLiteral("activeUsers"), QStringLiteral("screenPageViews"), QStringLiteral("bounceRate"),
            QStringLiteral("averageSessionDuration") }))
        return std::nullopt;
    const auto all = rows(*reply);
    if (!all)
        return std::nullopt;
    if (all->isEmpty())
        return AnalyticsOverview {};
    const QStringList v = values(all->first(), QStringLiteral("metricValues"));
    const auto visitors = truncated(decimal(v.value(0)));
    const auto pageviews = truncated(decimal(v.value(1)));
    if (!visitors || !pageviews)
        return std::nullopt;
    AnalyticsOverview out;
    out.visitors = *visitors;
    out.pageviews = *pageviews;
    if (const auto bounce = decimal(v.value(2)))
        out.bounce = *bounce * 100;
    out.avg = decimal(v.value(3));
    return out;
}

std::optional<AnalyticsBreakdown> parseBreakdown(
    const std::optional<QJsonObject>& reply, const QString& metric, const QString& fallback)
{
    if (!reports(reply, { metric }))
        return std::nullopt;
    const auto all = rows(*reply);
    if (!all)
        return std::nullopt;
    AnalyticsBreakdown out;
    for (const QJsonObject& row : *all) {
        const auto count = integer(values(row, QStringLiteral("metricValues")).value(0));
        if (!count)
            return std::nullopt;
        QString label = values(row, QStringLiteral("dimensionValues")).value(0);
        if (label.isEmpty() || label == QStringLiteral("(not set)"))
            label = fallback;
        out.append({ label, *count });
    }
    return out;
}

std::optional<qint64> parseRealtime(const std::optional<QJsonObject>& reply)
{
    if (!reports(reply, { QStringLiteral("activeUsers") }))
        return std::nullopt;
    const auto all = rows(*reply);
    if (!all)
        return std::nullopt;
    if (all->isEmpty())
        return 0;
    return integer(values(all->first(), QStringLiteral("metricValues")).value(0));
}

} // namespace GAReports
