#pragma once

#include "business/AnalyticsFigures.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <optional>

// The Google Analytics 4 Data API as the analytics tool uses it: property ids, report addresses,
// the four report bodies and their readers. No I/O.
namespace GAReports {

// The analytics property id from the ga_property_id setting: trimmed, every "properties/"
// removed, and accepted only when what is left is a non-empty run of ASCII digits (it goes into
// request paths).
std::optional<QString> propertyID(const QString& text);

// The Data API's origin.
const QUrl& apiBase();
// The report calls of a property, on base (the Data API unless a test server stands in).
QUrl reportURL(const QString& property, const QUrl& base = apiBase());
QUrl realtimeURL(const QString& property, const QUrl& base = apiBase());

const QJsonObject& realtimeBody();
// One range from days ago to today (so days + 1 calendar days).
QJsonArray range(int days);
QJsonObject overviewBody(int days);
QJsonObject breakdownBody(const QString& dimension, const QString& metric, int days, int limit);

// Readers of a reply's JSON object (none when the reply was empty or no object). A report names
// the metrics it answers in "metricHeaders" and leaves out "rows" when there is no data, which
// reads as zero and empty lists. Anything that is not a report of the metrics asked for, or a
// row whose counts do not read, gives none: a failed read, never zero.
std::optional<AnalyticsOverview> parseOverview(const std::optional<QJsonObject>& reply);
std::optional<AnalyticsBreakdown> parseBreakdown(
    const std::optional<QJsonObject>& reply, const QString& metric, const QString& fallback);
std::optional<qint64> parseRealtime(const std::optional<QJsonObject>& reply);

} // namespace GAReports
