#pragma once

#include <QObject>
#include <QRectF>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// One on-screen window of any program, desktop elements excluded.
struct WindowInfo {
    // 0 for ordinary application windows; docks, panels and the like are above 0.
    int layer = 0;
    // The owning process; 0 when the window does not say.
    qint64 pid = 0;
    // Size in points (y-up global position).
    QRectF bounds;

    bool operator==(const WindowInfo&) const = default;
};

class WindowList : public QObject {
    Q_OBJECT
public:
    // The windows currently shown, or none when the list cannot be had.
    virtual std::optional<std::vector<WindowInfo>> onScreenWindows() const = 0;

    static std::shared_ptr<WindowList> createDefault();

signals:
    // The list may read differently now: a window was shown, hidden, moved, resized or restacked,
    // the desktop or the active window changed, or the active window changed its state.
    void changed();
};

} // namespace platform
