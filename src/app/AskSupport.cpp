#include "app/AskSupport.h"

namespace AskStore {

namespace {
std::optional<bool> g_override;
}

bool isSupportedSystem()
{
    return g_override.value_or(false);
}

void overrideSupportedSystemForTesting(std::optional<bool> value)
{
    g_override = value;
}

} // namespace AskStore
