#pragma once

#include <QObject>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// One display as the overlay sees it. Geometry is in global points with y growing upwards from
// the bottom edge of the main screen, so the overlay's rules read like their geometry.
struct ScreenInfo {
    QString name;
    QRectF frame;
    // Height of a camera housing at the top edge; 0 on screens without one (every Linux screen).
    double topInset = 0;
    // The usable areas left and right of a camera housing, when the display reports them.
    std::optional<QRectF> auxiliaryTopLeft;
    std::optional<QRectF> auxiliaryTopRight;

    bool operator==(const ScreenInfo&) const = default;
};

// The connected displays, in the system's order, and the conversion between the overlay's y-up
// points and the window system's y-down points.
class Screens : public QObject {
    Q_OBJECT
public:
    virtual std::vector<ScreenInfo> screens() const = 0;
    // Index into screens() of the main screen; none when there is no screen at all.
    virtual std::optional<size_t> mainScreen() const = 0;
    // The frame of a screen less the desktop's own panels (a top bar lowers its top), y up.
    virtual QRectF visibleFrame(const ScreenInfo& screen) const { return screen.frame; }
    // A y-up rectangle as a y-down window-system rectangle, and back for points.
    virtual QRect toWindowSystem(const QRectF& rect) const = 0;
    virtual QPointF fromWindowSystem(const QPointF& point) const = 0;

    static std::shared_ptr<Screens> createDefault();

signals:
    // A screen was added or removed, or one changed its geometry or the main screen changed.
    void changed();
};

} // namespace platform
