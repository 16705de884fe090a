#pragma once

#include <memory>
#include <mutex>

namespace platform {

// Holds the current implementation of each platform facility. A facility type T declares
// `static std::shared_ptr<T> createDefault();` (the Linux implementation); tests install fakes
// before first use.
class Platform {
public:
    template <class T>
    static T& get()
    {
        auto& s = slot<T>();
        std::lock_guard lock(s.mutex);
        if (!s.impl)
            s.impl = T::createDefault();
        return *s.impl;
    }

    template <class T>
    static void install(std::shared_ptr<T> impl)
    {
        auto& s = slot<T>();
        std::lock_guard lock(s.mutex);
        s.impl = std::move(impl);
    }

private:
    template <class T>
    struct Slot {
        std::mutex mutex;
        std::shared_ptr<T> impl;
    };

    template <class T>
    static Slot<T>& slot()
    {
        static Slot<T> s;
        return s;
    }
};

} // namespace platform
