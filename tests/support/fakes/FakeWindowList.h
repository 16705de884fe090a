#pragma once

#include "platform/WindowList.h"

#include <atomic>

namespace testing::orvinta {

// A window list set by the test; counts how often it is read. set() announces the change, as
// the window system does; writing `windows` directly does not.
class FakeWindowList : public platform::WindowList {
public:
    std::optional<std::vector<platform::WindowInfo>> windows = std::vector<platform::WindowInfo> {};
    mutable int reads = 0;

    std::optional<std::vector<platform::WindowInfo>> onScreenWindows() const override
    {
        ++reads;
        return windows;
    }

    void set(std::optional<std::vector<platform::WindowInfo>> list)
    {
        windows = std::move(list);
        emit changed();
    }
};

} // namespace testing::orvinta
