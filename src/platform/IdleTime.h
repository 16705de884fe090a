#pragma once

#include <memory>
#include <optional>

namespace platform {

// How long the user has left the keyboard, mouse and other input devices alone.
class IdleTime {
public:
    virtual ~IdleTime() = default;

    // Seconds since the last input event of any device in the session; none when the desktop
    // cannot tell (no X display, or a server without the screen-saver extension).
    virtual std::optional<double> secondsSinceLastInput() const = 0;

    static std::shared_ptr<IdleTime> createDefault();
};

} // namespace platform
