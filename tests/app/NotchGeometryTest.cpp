/*
 * Checks the pure geometry behind the notch overlay: measuring the notch of a screen, placing the
 * pill and panel windows, and choosing a screen. Coordinates have y growing upwards, so a screen's
 * top edge is frame.y() + frame.height() and windows hang down from there.
 */
#include "app/NotchGeometry.h"

#include <gtest/gtest.h>

using platform::ScreenInfo;

namespace {

// Builds a screen whose free areas lie left and right of the notch, flush with the top edge. For a
// 1512 x 982 frame with inset 38 and widths of 663.5, they start at x = 0 and x = 848.5, leaving
// 185 between them.
ScreenInfo screen(QString name, QRectF frame, double inset = 0, std::optional<double> leftWidth = std::nullopt,
    std::optional<double> rightWidth = std::nullopt)
{
    ScreenInfo s { std::move(name), frame, inset, std::nullopt, std::nullopt };
    if (leftWidth)
        s.auxiliaryTopLeft = QRectF(frame.x(), frame.y() + frame.height() - inset, *leftWidth, inset);
    if (rightWidth)
        s.auxiliaryTopRight = QRectF(frame.x() + frame.width() - *rightWidth, frame.y() + frame.height() - inset,
            *rightWidth, inset);
    return s;
}

} // namespace

TEST(NotchGeometryTest, NotchMeasureAndPillWindow)
{
    // In each expected pill the width is the notch plus 312 and the height is the notch plus 8,
    // centred on x = 756. A notch of 185 x 38 gives 497 x 46, so the pill starts at 756 - 248.5.
    const QRectF f(0, 0, 1512, 982);
    struct Case {
        const char* what;
        ScreenInfo screen;
        NotchGeometry::NotchMeasure notch;
        QRectF pill;
    } cases[] = {
        { "no top inset: simulated notch", screen("A", f), { { 146, 24 }, false }, { 756 - 229, 982 - 32, 458, 32 } },
        { "inset 38, 185 between the areas", screen("A", f, 38, 663.5, 663.5), { { 185, 38 }, true },
            { 756 - 248.5, 982 - 46, 497, 46 } },
        { "inset below 32 gives height 32", screen("A", f, 25, 663.5, 663.5), { { 185, 32 }, true },
            { 756 - 248.5, 982 - 40, 497, 40 } },
        { "inset without the areas: simulated size, hardware notch", screen("A", f, 38),
            { { 146, 24 }, true }, { 756 - 229, 982 - 32, 458, 32 } },
        { "areas leave no width", screen("A", f, 38, 756, 756), { { 146, 24 }, true },
            { 756 - 229, 982 - 32, 458, 32 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto notch = NotchGeometry::measureNotch(c.screen);
        EXPECT_EQ(notch, c.notch);
        EXPECT_EQ(NotchGeometry::pillWindowRect(c.screen.frame, notch.size), c.pill);
    }
}

TEST(NotchGeometryTest, PanelWindowHangsFromTopCentre)
{
    // The panel is 962 x 635 on any of these screens: half the width goes left of the centre, and
    // the full height goes below the top edge.
    EXPECT_EQ(NotchGeometry::panelWindowRect(QRectF(0, 0, 1440, 900)), QRectF(720 - 481, 900 - 635, 962, 635));
    // A second screen to the right and above the main one.
    EXPECT_EQ(NotchGeometry::panelWindowRect(QRectF(1440, 100, 1920, 1080)),
        QRectF(1440 + 960 - 481, 1180 - 635, 962, 635));
}

TEST(NotchGeometryTest, TargetScreenChoice)
{
    const std::vector<ScreenInfo> screens {
        screen("DP-1", QRectF(0, 0, 1920, 1080)),
        screen("eDP-1", QRectF(1920, 0, 1512, 982), 38, 663.5, 663.5),
        screen("HDMI-1", QRectF(3432, 0, 1920, 1080)),
    };
    // No notched screen is left, and the indexes shift: HDMI-1 is 2 in the full list but 1 here.
    const std::vector<ScreenInfo> plain { screens[0], screens[2] };
    struct Case {
        const char* what;
        std::vector<ScreenInfo> list;
        // An index into list, as is expected; empty when there is no screen to point to.
        std::optional<size_t> main;
        QString choice;
        std::optional<size_t> expected;
    } cases[] = {
        { "auto: the screen with a camera housing, not the main one", screens, 0, "auto", 1 },
        { "a named screen", screens, 0, "HDMI-1", 2 },
        { "names compare exactly", screens, 0, "hdmi-1", 1 },
        { "unknown name falls back to the notched screen", screens, 2, "Gone", 1 },
        { "no notch: the main screen", plain, 1, "auto", 1 },
        { "no notch, unknown name: the main screen", plain, 0, "Gone", 0 },
        { "no screen at all", {}, std::nullopt, "auto", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NotchGeometry::targetScreen(c.list, c.main, c.choice), c.expected);
    }
}
