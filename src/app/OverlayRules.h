#pragma once

#include "platform/WindowList.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <optional>
#include <vector>

namespace platform {
class Defaults;
}

// The open and close rules of the overlay as pure functions of the pointer, the screen, the
// shared state and the settings. Geometry is y-up global points (see NotchGeometry).
namespace OverlayRules {

inline constexpr double kCloseGraceSeconds = 0.05;
inline constexpr double kTabSwitchGraceSeconds = 1.5;
inline constexpr double kFullscreenCacheSeconds = 1.0;
inline constexpr int kOpenPollMs = 1000 / 30;

bool inNotchZone(const QPointF& p, const QRectF& screenFrame, const QSizeF& notchSize);
bool inPrewarmZone(const QPointF& p, const QRectF& screenFrame);
bool inClickZone(const QPointF& p, const QRectF& screenFrame);
// The panel hanging from the top centre, grown by g points on every side.
QRectF grownPanelRect(const QRectF& screenFrame, const QSizeF& panelSize, double g);
// Left and bottom edges inside, right and top edges outside.
bool insideHalfOpen(const QRectF& r, const QPointF& p);
bool overPanel(bool visible, const QPointF& p, const QRectF& screenFrame, const QSizeF& panelSize);
bool inDismissGuard(const QPointF& p, const QRectF& screenFrame, const QSizeF& panelSize);

// Everything one evaluation of the hover rules reads.
struct Situation {
    QPointF pointer;
    QRectF screenFrame;
    QSizeF notchSize;
    QSizeF panelSize;
    bool dragging = false;
    bool fileDragOffered = false;
    bool visible = false;
    bool forcedOpen = false;
    bool dismissedByKey = false;
    bool openOnClick = false;
    bool hideFullscreen = true;
    bool pinned = false;
    bool settingsOpen = false;
    bool holdOpen = false;
    double secondsSinceTabSwitch = 1e9;
};

struct Decision {
    bool want = false;
    bool forcedOpen = false;
    bool dismissedByKey = false;
    bool prewarmNear = false;
    // A file is dragged onto the closed notch: open on the shelf tab.
    bool selectShelf = false;

    bool operator==(const Decision&) const = default;
};

// Whether the panel should be open. fullscreenActive is asked only when the answer matters.
Decision decide(const Situation& s, const std::function<bool()>& fullscreenActive);

// What to do with the pending open and close after a decision.
struct Plan {
    bool cancelShow = false;
    bool cancelHide = false;
    std::optional<double> showAfterSeconds;
    bool scheduleHide = false;

    bool operator==(const Plan&) const = default;
};

Plan plan(bool want, bool visible, bool showPending, bool hidePending, bool dragging, double openDelay);

// The click-to-open rule for a left press anywhere.
bool clickOpens(const QPointF& p, const QRectF& screenFrame, bool openOnClick, bool visible,
    bool hideFullscreen, const std::function<bool()>& fullscreenActive);

// Another program shows a window as big as the screen in the ordinary window layer.
bool fullscreenAnswer(const std::optional<std::vector<platform::WindowInfo>>& windows,
    const QSizeF& screenSize, qint64 ownPid);

// The settings with their defaults; a stored value of the wrong kind counts as missing.
double openDelay(const platform::Defaults& d);
bool openOnClick(const platform::Defaults& d);
bool hideInFullscreen(const platform::Defaults& d);

// Seconds as timer milliseconds: negative, non-finite or huge values are clamped.
int toMilliseconds(double seconds);

} // namespace OverlayRules
