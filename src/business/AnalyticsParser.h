#pragma once

#include "business/AnalyticsFigures.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// Readers of DataFast's replies (a decoded JSON object, none when the reply was no object). They
// never fail: what is missing or of another kind reads as absent.
namespace AnalyticsParser {

// "data" as a list of objects, or the one object it holds.
QList<QJsonObject> rows(const std::optional<QJsonObject>& reply);
// Live visitors: the first row's "visitors".
std::optional<qint64> realtime(const std::optional<QJsonObject>& reply);
AnalyticsOverview overview(const std::optional<QJsonObject>& reply);
// Each row's label (fallback when it is no non-empty text) and "visitors" (else 0).
AnalyticsBreakdown breakdown(const std::optional<QJsonObject>& reply, const QString& label, const QString& fallback);

} // namespace AnalyticsParser
