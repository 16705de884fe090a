#pragma once

#include "platform/Backlight.h"
#include "platform/OutputVolume.h"

#include <vector>

namespace testing::orvinta {

// An output whose level is whatever the test says; reads fail while `level` is empty.
class FakeOutputVolume : public platform::OutputVolume {
public:
    std::optional<double> get() override
    {
        ++reads;
        return level;
    }
    bool set(double v) override
    {
        writes.push_back(v);
        if (accept && level)
            level = v;
        return accept && level.has_value();
    }

    std::optional<double> level = 0.5;
    bool accept = true;
    int reads = 0;
    std::vector<double> writes;
};

// A backlight whose level is whatever the test says; absent while `level` is empty.
class FakeBacklight : public platform::Backlight {
public:
    std::optional<double> get() override
    {
        ++reads;
        return level;
    }
    void set(double v) override
    {
        writes.push_back(v);
        if (level)
            level = v;
    }

    std::optional<double> level = 0.5;
    int reads = 0;
    std::vector<double> writes;
};

} // namespace testing::orvinta
