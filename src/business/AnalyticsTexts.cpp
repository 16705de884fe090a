#include "business/AnalyticsTexts.h"

#include <cmath>

namespace AnalyticsTexts {

namespace {

const QString kNone = QStringLiteral("—");

} // namespace

QString bounce(const std::optional<double>& percent)
{
    if (!percent || !std::isfinite(*percent))
        return kNone;
    return QString::asprintf("%.0f%%", *percent);
}

QString averageTime(const std::optional<double>& seconds)
{
    // Beyond a 64-bit count of seconds there is nothing sensible to write.
    if (!seconds || !std::isfinite(*seconds) || std::abs(*seconds) >= 9.2e18)
        return kNone;
    const qint64 s = qint64(std::trunc(*seconds));
    return QStringLiteral("%1m %2s").arg(s / 60).arg(s % 60);
}

QString count(const std::optional<qint64>& value)
{
    return value ? QString::number(*value) : kNone;
}

QString live(const std::optional<qint64>& visitors, bool outdated)
{
    if (visitors && outdated)
        return QString::number(*visitors) + QStringLiteral(" online when last read");
    return count(visitors) + QStringLiteral(" online now");
}

} // namespace AnalyticsTexts
