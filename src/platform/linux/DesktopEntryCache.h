#pragma once

#include "platform/DesktopEntries.h"

#include <QObject>
#include <functional>
#include <memory>

namespace platform {

// The installed applications' desktop entries, read once on a queue of their own when first asked
// for, and kept: thousands of entry files take seconds to read, and nothing on the main thread
// waits for them.
class DesktopEntryCache {
public:
    using Read = std::function<DesktopEntries()>;

    // read gives the entries (by default those of the XDG folders); it runs off the main thread.
    explicit DesktopEntryCache(Read read = {});

    // The entries once read; null before, and then the first ask starts the read.
    std::shared_ptr<const DesktopEntries> ifRead() const;
    // then, with the entries, on the main thread: at once when they are read, else once they are
    // (and not at all once context is gone). Called on the main thread.
    void whenRead(QObject* context, std::function<void(const DesktopEntries&)> then) const;

private:
    struct State;
    void start() const;

    std::shared_ptr<State> m_state;
};

} // namespace platform
