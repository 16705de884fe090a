#pragma once

#include <optional>

// Whether this system can run the on-device assistant. There is no on-device language model on
// Linux, so it is false unless a test overrides it.
namespace AskStore {

bool isSupportedSystem();
void overrideSupportedSystemForTesting(std::optional<bool> value);

} // namespace AskStore
