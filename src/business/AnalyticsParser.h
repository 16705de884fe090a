#pragma once

#include "business/AnalyticsFigures.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// Readers of DataFast's replies (a decoded JSON object, none when the reply was no object). A
// reply must carry what its figures are read from: "data" as rows, with a count in every row read.
// A reply without them, or one whose "status" is not "success", gives none: a failed read, never
// zero and never an empty list.
namespace AnalyticsParser {

// "data" as a list of objects, or the one object it holds; none for anything else.
std::optional<QList<QJsonObject>> rows(const std::optional<QJsonObject>& reply);
// Live visitors: the first row's "visitors".
std::optional<qint64> realtime(const std::optional<QJsonObject>& reply);
// The window's totals: the first row's "visitors" and "pageviews", and when given its bounce rate
// and average session length.
std::optional<AnalyticsOverview> overview(const std::optional<QJsonObject>& reply);
// Each row's label (fallback when it is no non-empty text) and "visitors"; no rows is an empty
// list.
std::optional<AnalyticsBreakdown> breakdown(
    const std::optional<QJsonObject>& reply, const QString& label, const QString& fallback);
// What to say of a reply that did not read: DataFast's own message when it gave one.
QString failure(const std::optional<QJsonObject>& reply);

} // namespace AnalyticsParser
