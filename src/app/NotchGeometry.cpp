#include "app/NotchGeometry.h"

#include <algorithm>

namespace NotchGeometry {

std::optional<size_t> targetScreen(const std::vector<platform::ScreenInfo>& screens,
    std::optional<size_t> mainScreen, const QString& displayChoice)
{
    if (displayChoice != QLatin1String("auto")) {
        for (size_t i = 0; i < screens.size(); ++i)
            if (screens[i].name == displayChoice)
                return i;
    }
    for (size_t i = 0; i < screens.size(); ++i)
        if (screens[i].topInset > 0)
            return i;
    if (mainScreen && *mainScreen < screens.size())
        return mainScreen;
    return std::nullopt;
}

QRectF panelWindowRect(const QRectF& frame)
{
    return QRectF(midX(frame) - kPanelWindowWidth / 2, maxY(frame) - kPanelWindowHeight,
        kPanelWindowWidth, kPanelWindowHeight);
}

NotchMeasure measureNotch(const platform::ScreenInfo& screen)
{
    const double inset = screen.topInset;
    NotchMeasure m { kSimulatedNotch, inset > 0 };
    if (inset > 0 && screen.auxiliaryTopLeft && screen.auxiliaryTopRight) {
        const double width = screen.frame.width() - screen.auxiliaryTopLeft->width()
            - screen.auxiliaryTopRight->width();
        if (width > 0)
            m.size = QSizeF(width, std::max(32.0, inset));
    }
    return m;
}

QRectF pillWindowRect(const QRectF& frame, const QSizeF& notch)
{
    const double width = notch.width() + 312;
    const double height = notch.height() + 8;
    return QRectF(midX(frame) - width / 2, maxY(frame) - height, width, height);
}

QRectF notchRect(const QRectF& frame, const QSizeF& notch)
{
    return QRectF(midX(frame) - notch.width() / 2, maxY(frame) - notch.height(), notch.width(),
        notch.height());
}

} // namespace NotchGeometry
