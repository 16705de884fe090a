#pragma once

#include "platform/Screens.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

// Where the overlay lives and how big the notch is. All geometry is y-up global points.
namespace NotchGeometry {

inline constexpr double kPanelWindowWidth = 962;
inline constexpr double kPanelWindowHeight = 635;
// The notch drawn on screens without a camera housing.
inline const QSizeF kSimulatedNotch { 146, 24 };

// Rectangles keep x, y as the lower-left corner (y-up), so the top edge is y + height.
inline double maxY(const QRectF& r) { return r.y() + r.height(); }
inline double midX(const QRectF& r) { return r.x() + r.width() / 2; }

struct NotchMeasure {
    QSizeF size;
    // The display has a camera housing (a top inset), whether or not its width could be measured.
    bool hasHardwareNotch = false;

    bool operator==(const NotchMeasure&) const = default;
};

// The screen chosen by display_choice: the named screen, else the first with a camera housing,
// else the main screen. Returns an index into screens.
std::optional<size_t> targetScreen(const std::vector<platform::ScreenInfo>& screens,
    std::optional<size_t> mainScreen, const QString& displayChoice);

// The fixed panel window hanging from the top centre of the screen frame.
QRectF panelWindowRect(const QRectF& screenFrame);

NotchMeasure measureNotch(const platform::ScreenInfo& screen);

// The pill window: 156 points beyond each side of the notch and 8 below it.
QRectF pillWindowRect(const QRectF& screenFrame, const QSizeF& notchSize);

// The notch itself at the top centre of the screen frame.
QRectF notchRect(const QRectF& screenFrame, const QSizeF& notchSize);

} // namespace NotchGeometry
