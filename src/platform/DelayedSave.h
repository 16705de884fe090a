#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

namespace platform {

// When a store that waits before saving writes its changes: a fixed delay after the first change
// not saved yet. Later changes join that save instead of putting it off, so changes that keep
// coming still reach the disk within the delay of the first. Main thread.
class DelayedSave {
public:
    DelayedSave(std::chrono::milliseconds delay, std::function<void()> save);
    DelayedSave(const DelayedSave&) = delete;
    DelayedSave& operator=(const DelayedSave&) = delete;

    // Something changed: the save runs at the delay after the first change since the last save.
    void changed();
    // Runs a pending save now (at quit, or for a change that must not wait).
    void flush();
    // Drops a pending save, for an owner that writes by itself now.
    void cancel();
    bool isPending() const { return m_timer.isActive(); }

private:
    std::function<void()> m_save;
    QTimer m_timer;
};

} // namespace platform
