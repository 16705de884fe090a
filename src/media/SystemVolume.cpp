#include "media/SystemVolume.h"

#include "media/SystemLevelLogic.h"
#include "platform/OutputVolume.h"
#include "platform/Platform.h"

namespace SystemVolume {

std::optional<double> get()
{
    return platform::Platform::get<platform::OutputVolume>().get();
}

bool set(double volume)
{
    return platform::Platform::get<platform::OutputVolume>().set(SystemLevelLogic::clamp(volume));
}

} // namespace SystemVolume
