#pragma once

#include <memory>

namespace platform {

// The desktop's short warning sound.
class SystemBeep {
public:
    virtual ~SystemBeep() = default;
    virtual void beep();

    static std::shared_ptr<SystemBeep> createDefault();
};

} // namespace platform
