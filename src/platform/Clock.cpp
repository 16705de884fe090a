/*
 * Reads the system time in UTC; currentTime asks the installed clock, so a replacement's now()
 * decides.
 */
#include "platform/Clock.h"

#include "platform/Platform.h"

namespace platform {

QDateTime Clock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

std::shared_ptr<Clock> Clock::createDefault()
{
    return std::make_shared<Clock>();
}

QDateTime Clock::currentTime()
{
    return Platform::get<Clock>().now();
}

} // namespace platform
