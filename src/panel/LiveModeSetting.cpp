/*
 * Keeps the live mode as a single string in the settings, so setting one mode replaces any other.
 */
#include "panel/LiveModeSetting.h"

#include "platform/Defaults.h"

namespace LiveModeSetting {

QString read(const platform::Defaults& defaults)
{
    return defaults.stringValue(kKey, kNone);
}

void toggle(platform::Defaults& defaults, const QString& mode)
{
    defaults.setString(kKey, read(defaults) == mode ? kNone : mode);
}

} // namespace LiveModeSetting
