#include "ai_usage/UsageText.h"

#include <cmath>

namespace UsageText {

QString windowName(std::optional<qint64> minutes)
{
    if (!minutes)
        return QStringLiteral("Limit");
    if (*minutes == 10080)
        return QStringLiteral("Weekly");
    if (*minutes == 1440)
        return QStringLiteral("Daily");
    if (*minutes % 60 != 0)
        return QStringLiteral("%1-min").arg(*minutes);
    return QStringLiteral("%1-hour").arg(*minutes / 60);
}

std::optional<QString> resetText(const std::optional<QDateTime>& date, const QDateTime& now)
{
    if (!date)
        return std::nullopt;
    const qint64 s = now.msecsTo(*date) / 1000; // truncated toward zero
    if (s < 1)
        return QStringLiteral("Resetting now");
    if (s < 3600)
        return QStringLiteral("Resets in %1m").arg(s < 60 ? 1 : s / 60);
    if (s < 86400)
        return QStringLiteral("Resets in %1h %2m").arg(s / 3600).arg((s % 3600) / 60);
    return QStringLiteral("Resets in %1d %2h").arg(s / 86400).arg((s % 86400) / 3600);
}

std::optional<qint64> leftAtReset(const RateWindow& window, const QDateTime& now)
{
    if (!window.resetsAt || !window.windowMinutes || *window.windowMinutes <= 0)
        return std::nullopt;
    const double remaining = double(now.msecsTo(*window.resetsAt)) / 1000.0;
    if (!(remaining > 0))
        return std::nullopt;
    const double length = double(*window.windowMinutes) * 60.0;
    const double elapsed = length - remaining;
    if (!(elapsed > 0.05 * length))
        return std::nullopt;
    const double result = std::round(100.0 - window.usedPercent / (elapsed / length));
    if (!std::isfinite(result) || std::fabs(result) >= 9.2e18)
        return std::nullopt;
    return qint64(result);
}

QString tokens(qint64 n)
{
    if (n >= 1000000000)
        return QString::asprintf("%.1fB", double(n) / 1e9);
    if (n < 1000)
        return QString::number(n);
    if (n < 1000000)
        return QString::asprintf("%.1fk", double(n) / 1e3);
    return QString::asprintf("%.1fM", double(n) / 1e6);
}

} // namespace UsageText
