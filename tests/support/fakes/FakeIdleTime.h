#pragma once

#include "platform/IdleTime.h"

#include <optional>

namespace testing::orvinta {

// Idle time set by hand; none stands for a session without an X display.
class FakeIdleTime : public platform::IdleTime {
public:
    std::optional<double> secondsSinceLastInput() const override { return seconds; }

    std::optional<double> seconds = 0.0;
};

} // namespace testing::orvinta
