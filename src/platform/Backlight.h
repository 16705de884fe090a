#pragma once

#include <memory>
#include <optional>

namespace platform {

// The brightness of the built-in display's backlight, as a scalar from 0 to 1.
class Backlight {
public:
    virtual ~Backlight() = default;

    // Nothing when there is no built-in backlight or it cannot be read.
    virtual std::optional<double> get() = 0;
    // `brightness` is already within 0...1; does nothing without a backlight.
    virtual void set(double brightness) = 0;

    static std::shared_ptr<Backlight> createDefault();
};

} // namespace platform
