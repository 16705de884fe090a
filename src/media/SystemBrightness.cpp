/*
 * Forwards brightness reads and writes to the platform's backlight service, limiting a level to
 * its range before it is set.
 */
#include "media/SystemBrightness.h"

#include "media/SystemLevelLogic.h"
#include "platform/Backlight.h"
#include "platform/Platform.h"

namespace SystemBrightness {

std::optional<double> get()
{
    return platform::Platform::get<platform::Backlight>().get();
}

void set(double brightness)
{
    platform::Platform::get<platform::Backlight>().set(SystemLevelLogic::clamp(brightness));
}

} // namespace SystemBrightness
