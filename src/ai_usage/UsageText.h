#pragma once

#include "ai_usage/CodexLogic.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The short texts of the AI usage cards.
namespace UsageText {

// "Weekly", "Daily", "5-hour", "90-min"; "Limit" without a length.
QString windowName(std::optional<qint64> minutes);
// "Resets in 3h 5m"; "Resetting now" once due; nothing without a date.
std::optional<QString> resetText(const std::optional<QDateTime>& date, const QDateTime& now);
// The percentage of the window left at its reset at the pace seen so far; negative when the
// window runs out first. Nothing early in a window or without its length and reset.
std::optional<qint64> leftAtReset(const RateWindow& window, const QDateTime& now);
// 999, 15.4k, 2.0M, 2.0B.
QString tokens(qint64 n);

} // namespace UsageText
