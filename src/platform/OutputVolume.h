#pragma once

#include <memory>
#include <optional>

namespace platform {

// The level of the default audio output, as a scalar from 0 to 1.
class OutputVolume {
public:
    virtual ~OutputVolume() = default;

    // Nothing when there is no output or the sound server cannot be reached.
    virtual std::optional<double> get() = 0;
    // `volume` is already within 0...1; true when the sound server accepted it.
    virtual bool set(double volume) = 0;

    static std::shared_ptr<OutputVolume> createDefault();
};

} // namespace platform
