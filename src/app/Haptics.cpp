#include "app/Haptics.h"

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/DistantPast.h"
#include "platform/Platform.h"

namespace Haptics {

namespace {

// Taps closer together than this feel like one buzz.
constexpr qint64 kMinGapMs = 80;

QDateTime& lastTap()
{
    static QDateTime last = platform::distantPast();
    return last;
}

} // namespace

bool enabled()
{
    return platform::Defaults::shared().boolValue("haptics_enabled", true);
}

void tap(platform::HapticPattern pattern)
{
    if (!enabled())
        return;
    const QDateTime now = platform::Clock::currentTime();
    if (lastTap().msecsTo(now) <= kMinGapMs)
        return;
    lastTap() = now;
    platform::Platform::get<platform::HapticSink>().perform(pattern);
}

} // namespace Haptics
