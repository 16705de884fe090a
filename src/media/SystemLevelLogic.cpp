/*
 * Decides when a polled level may move the slider and when a slider value must be written, with
 * one dead band for both directions.
 */
#include "media/SystemLevelLogic.h"

#include <cmath>

namespace SystemLevelLogic {

double clamp(double scalar)
{
    // Written as a negation because a NaN fails every ordering comparison and so lands here too.
    if (!(scalar > 0))
        return 0;
    return scalar > 1 ? 1 : scalar;
}

std::optional<double> syncedPercent(double shownPercent, std::optional<double> systemScalar,
    const QDateTime& lastUserChange, const QDateTime& now)
{
    if (lastUserChange.msecsTo(now) <= kHoldMs || !systemScalar)
        return std::nullopt;
    const double percent = *systemScalar * 100;
    if (!(std::abs(percent - shownPercent) > kDeadBand))
        return std::nullopt;
    return percent;
}

bool isUserChange(double newPercent, std::optional<double> systemScalar)
{
    const double current = systemScalar ? *systemScalar * 100 : -100;
    return std::abs(current - newPercent) > kDeadBand;
}

} // namespace SystemLevelLogic
