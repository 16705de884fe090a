#pragma once

#include "platform/Screens.h"

#include <QHash>
#include <cmath>

namespace testing::orvinta {

// Screens set by hand (notched ones too). Window-system y is flipped about referenceTop.
class FakeScreens : public platform::Screens {
public:
    std::vector<platform::ScreenInfo> list;
    std::optional<size_t> main = 0;
    double referenceTop = 900;
    // Visible frames by screen name; a screen not listed shows all of its frame.
    QHash<QString, QRectF> visibleFrames;

    std::vector<platform::ScreenInfo> screens() const override { return list; }
    std::optional<size_t> mainScreen() const override
    {
        if (!main || *main >= list.size())
            return std::nullopt;
        return main;
    }
    QRectF visibleFrame(const platform::ScreenInfo& screen) const override
    {
        return visibleFrames.value(screen.name, screen.frame);
    }
    QRect toWindowSystem(const QRectF& r) const override
    {
        return QRect(int(std::lround(r.x())), int(std::lround(referenceTop - (r.y() + r.height()))),
            int(std::lround(r.width())), int(std::lround(r.height())));
    }
    QPointF fromWindowSystem(const QPointF& p) const override { return QPointF(p.x(), referenceTop - p.y()); }

    void set(std::vector<platform::ScreenInfo> screens)
    {
        list = std::move(screens);
        emit changed();
    }
};

} // namespace testing::orvinta
