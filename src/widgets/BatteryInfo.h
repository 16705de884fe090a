#pragma once

#include <optional>

// The machine's own battery, as the system monitor shows it.
struct BatteryInfo {
    // Charge in percent; always present in a reading.
    std::optional<int> percent;
    bool charging = false;
    // Drawing external power.
    bool onAC = false;
    // Full capacity against design capacity, in percent.
    std::optional<int> health;
    std::optional<int> cycles;

    bool operator==(const BatteryInfo&) const = default;
};
