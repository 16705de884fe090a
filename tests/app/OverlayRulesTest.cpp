/*
 * Checks the rules that decide when the overlay opens and closes, using plain values instead of a
 * live pointer or window. Zone tests feed decide, which says whether the panel should be open;
 * plan turns that wish into starting or dropping delayed opens and closes. Clicks and full-screen
 * detection have rules of their own, and the delays and switches come from stored settings. The
 * full-screen question is passed in as a callable, so the tests can also see whether it was asked.
 */
#include "app/OverlayRules.h"
#include "platform/Defaults.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using OverlayRules::Decision;
using OverlayRules::Plan;
using OverlayRules::Situation;

namespace {

// A 1440 x 900 screen: top edge y = 900, centre x = 720. Default notch 146 x 24, panel 480 x 300.
const QRectF kFrame(0, 0, 1440, 900);
const QSizeF kNotch(146, 24);
const QSizeF kPanel(480, 300);

// Ten points below the top edge, inside the 24-point notch.
const QPointF kOnNotch(720, 890);
const QPointF kFarAway(100, 100);
const QPointF kOnPanel(720, 700);
// Beside the panel but within the 16-point dismiss guard.
const QPointF kNearPanel(720 + 240 + 10, 700);

// Fills in the geometry and leaves the other fields at their defaults, so each case states only
// what differs from a closed panel with nothing going on.
Situation at(QPointF p)
{
    Situation s;
    s.pointer = p;
    s.screenFrame = kFrame;
    s.notchSize = kNotch;
    s.panelSize = kPanel;
    return s;
}

} // namespace

// Points sit on and just beside each edge. The open panel counts as 2 points larger on each side,
// with its lower edges inside and its upper ones outside: x = 720 - 242 is over it, 720 + 242 is
// not. The guard does the same with 16 points. The last check uses a notch wider than its screen:
// 400 points around x = 70 would cover x = 10, but the screen starts at 20.
TEST(OverlayRulesTest, Zones)
{
    struct Case {
        QPointF p;
        bool notch, prewarm, click, overOpenPanel, guard;
    } cases[] = {
        { { 720, 900 }, true, true, true, true, true },
        { { 720, 902 }, true, true, true, false, true }, // the grown panel's top edge is outside
        { { 720, 876 }, true, true, true, true, true },
        { { 720, 875.9 }, false, true, true, true, true },
        { { 720 - 73, 890 }, true, true, true, true, true },
        { { 720 + 73.1, 890 }, false, true, true, true, true },
        { { 720 + 119.9, 860 }, false, false, true, true, true },
        { { 720 + 120, 860 }, false, false, false, true, true },
        { { 720 + 159.9, 860.1 }, false, true, false, true, true },
        { { 720, 860 }, false, false, true, true, true }, // prewarm needs y > top - 40
        { { 720 - 242, 700 }, false, false, false, true, true },
        { { 720 + 242, 700 }, false, false, false, false, true },
        { { 720 - 256, 700 }, false, false, false, false, true },
        { { 720 + 256, 700 }, false, false, false, false, false },
        { { 720, 598 }, false, false, false, true, true },
        { { 720, 597.9 }, false, false, false, false, true },
        { { 720, 584 }, false, false, false, false, true },
        { { 720, 583.9 }, false, false, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x() << "," << c.p.y());
        EXPECT_EQ(OverlayRules::inNotchZone(c.p, kFrame, kNotch), c.notch);
        EXPECT_EQ(OverlayRules::inPrewarmZone(c.p, kFrame), c.prewarm);
        // Height 860 is in the click zone but not in the prewarm zone, which is wider and needs a
        // height above 860. So neither zone contains the other.
        EXPECT_EQ(OverlayRules::inClickZone(c.p, kFrame), c.click);
        EXPECT_EQ(OverlayRules::overPanel(true, c.p, kFrame, kPanel), c.overOpenPanel);
        // A closed panel covers nothing, wherever the pointer is.
        EXPECT_FALSE(OverlayRules::overPanel(false, c.p, kFrame, kPanel));
        EXPECT_EQ(OverlayRules::inDismissGuard(c.p, kFrame, kPanel), c.guard);
    }
    // The notch zone stays on its screen: a neighbour's pointer at the same height is outside.
    EXPECT_FALSE(OverlayRules::inNotchZone({ 10, 890 }, QRectF(20, 0, 100, 900), QSizeF(400, 24)));
}

// The expected flags read, in order: panel wanted open, forced opening still in force, Escape
// dismissal still in force, pointer on the notch, switch to the shelf. An empty {} means that all
// are off, so it also stands for a forced opening or dismissal that has ended.
TEST(OverlayRulesTest, Decisions)
{
    struct Case {
        const char* what;
        std::function<void(Situation&)> setup;
        // What the full-screen question answers if it is asked at all.
        bool fullscreen;
        Decision expected;
        // True only where a plain hover would open a closed panel and the setting is on. In the
        // other cases the answer could not change the outcome, so the question must not be put.
        bool asksFullscreen;
    } cases[] = {
        { "hover on the notch opens", [](Situation& s) { s.pointer = kOnNotch; }, false,
            { true, false, false, true, false }, true },
        { "far away stays closed", [](Situation& s) { s.pointer = kFarAway; }, false, {}, false },
        { "click mode: hover does nothing", [](Situation& s) { s.pointer = kOnNotch; s.openOnClick = true; }, false,
            { false, false, false, true, false }, false },
        { "click mode: stays open on the notch", [](Situation& s) {
             s.pointer = kOnNotch; s.openOnClick = true; s.visible = true; }, false,
            { true, false, false, true, false }, false },
        { "click mode: a drag onto the notch opens", [](Situation& s) {
             // Dragging overrides click mode, and full screen too: the answer would be yes here,
             // but it is not asked for.
             s.pointer = kOnNotch; s.openOnClick = true; s.dragging = true; }, true,
            { true, false, false, true, false }, false },
        { "open panel stays open under the pointer", [](Situation& s) { s.pointer = kOnPanel; s.visible = true; }, false,
            { true, false, false, false, false }, false },
        { "open panel closes when the pointer leaves", [](Situation& s) { s.pointer = kFarAway; s.visible = true; },
            false, {}, false },
        { "forced open stays open far away", [](Situation& s) {
             s.pointer = kFarAway; s.visible = true; s.forcedOpen = true; }, false,
            { true, true, false, false, false }, false },
        { "forced open ends once over the panel", [](Situation& s) {
             // Forced opening lasts until the pointer first reaches the panel. After that the
             // usual rule applies, and leaving closes it.
             s.pointer = kOnPanel; s.visible = true; s.forcedOpen = true; }, false,
            { true, false, false, false, false }, false },
        { "tab switch 1.4 s ago keeps it open", [](Situation& s) {
             s.pointer = kFarAway; s.visible = true; s.secondsSinceTabSwitch = 1.4; }, false,
            { true, false, false, false, false }, false },
        { "tab switch 1.5 s ago does not", [](Situation& s) {
             // The limit is exclusive: 1.4 seconds still holds the panel open, exactly 1.5 no
             // longer does.
             s.pointer = kFarAway; s.visible = true; s.secondsSinceTabSwitch = 1.5; }, false, {}, false },
        { "pinned keeps it open", [](Situation& s) { s.pointer = kFarAway; s.visible = true; s.pinned = true; }, false,
            { true, false, false, false, false }, false },
        { "settings keep it open", [](Situation& s) {
             s.pointer = kFarAway; s.visible = true; s.settingsOpen = true; }, false,
            { true, false, false, false, false }, false },
        { "hold keeps it open", [](Situation& s) { s.pointer = kFarAway; s.visible = true; s.holdOpen = true; }, false,
            { true, false, false, false, false }, false },
        { "pinned does not open a closed panel", [](Situation& s) { s.pointer = kFarAway; s.pinned = true; }, false,
            {}, false },
        { "after Escape the notch does not reopen", [](Situation& s) {
             s.pointer = kOnNotch; s.dismissedByKey = true; }, false,
            { false, false, true, true, false }, false },
        { "after Escape near the panel stays closed", [](Situation& s) {
             // This pointer is at x = 970, 10 points past the panel's edge at 960 and short of the
             // guard's at 976. The dismissal therefore holds, although the pointer is neither on
             // the panel nor on the notch.
             s.pointer = kNearPanel; s.dismissedByKey = true; }, false, { false, false, true, false, false }, false },
        { "leaving the guard clears the Escape flag", [](Situation& s) {
             s.pointer = kFarAway; s.dismissedByKey = true; }, false, {}, false },
        { "full screen refuses a hover open", [](Situation& s) { s.pointer = kOnNotch; }, true,
            { false, false, false, true, false }, true },
        { "full screen ignored when the setting is off", [](Situation& s) {
             s.pointer = kOnNotch; s.hideFullscreen = false; }, true, { true, false, false, true, false }, false },
        { "full screen does not close an open panel", [](Situation& s) { s.pointer = kOnNotch; s.visible = true; },
            true, { true, false, false, true, false }, false },
        { "file dragged onto the closed notch: shelf, full screen or not", [](Situation& s) {
             // The shelf needs three things together: files on offer, the pointer on the notch and
             // a closed panel. The three cases after this one each take away one of them.
             s.pointer = kOnNotch; s.dragging = true; s.fileDragOffered = true; }, true,
            { true, false, false, true, true }, false },
        { "a drag without files opens but keeps the tab", [](Situation& s) {
             s.pointer = kOnNotch; s.dragging = true; }, false, { true, false, false, true, false }, false },
        { "file drag over the open panel's notch keeps the tab", [](Situation& s) {
             s.pointer = kOnNotch; s.dragging = true; s.fileDragOffered = true; s.visible = true; }, false,
            { true, false, false, true, false }, false },
        { "file drag beside the notch keeps the tab", [](Situation& s) {
             s.pointer = kFarAway; s.dragging = true; s.fileDragOffered = true; }, false, {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pointer starts at the origin, far from the notch; setup then moves it and sets the
        // flags.
        Situation s = at({});
        c.setup(s);
        bool asked = false;
        EXPECT_EQ(OverlayRules::decide(s, [&] { asked = true; return c.fullscreen; }), c.expected);
        EXPECT_EQ(asked, c.asksFullscreen);
    }
}

// The expected plan reads: drop a pending open, drop a pending close, delay before opening, start
// closing. An empty delay means that no opening is to be started, while 0.0 means opening at once.
TEST(OverlayRulesTest, PendingOpenAndClose)
{
    struct Case {
        const char* what;
        bool want, visible, showPending, hidePending, dragging;
        Plan expected;
    } cases[] = {
        { "closed, wanted: open after the delay", true, false, false, false, false, { false, false, 0.25, false } },
        { "closed, wanted while dragging: open at once", true, false, false, false, true, { false, false, 0.0, false } },
        { "an open already pending is kept", true, false, true, false, false, {} },
        { "closed, not wanted: drop a pending open", false, false, true, false, false, { true, false, {}, false } },
        { "open, wanted: drop a pending close", true, true, false, true, false, { false, true, {}, false } },
        { "open, not wanted: close after the grace", false, true, false, false, false, { true, false, {}, true } },
        { "a close already pending is kept", false, true, false, true, false, { true, false, {}, false } },
    };
    // A timer already running is left alone. Starting it anew on each evaluation would push the
    // opening or closing back for as long as evaluations keep coming. The drop flag for an open is
    // set whenever the panel is not wanted, so it does not tell that one was pending.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OverlayRules::plan(c.want, c.visible, c.showPending, c.hidePending, c.dragging, 0.25), c.expected);
    }
}

TEST(OverlayRulesTest, ClickOpens)
{
    const auto never = [] { return false; };
    const auto always = [] { return true; };
    // The base case: x = 839 and y = 861 are just inside the click zone, click mode is on, the
    // panel is closed and full screen is respected. The next lines change one condition at a time.
    EXPECT_TRUE(OverlayRules::clickOpens({ 720 + 119, 861 }, kFrame, true, false, true, never));
    EXPECT_FALSE(OverlayRules::clickOpens({ 720 + 119, 861 }, kFrame, false, false, true, never));
    EXPECT_FALSE(OverlayRules::clickOpens({ 720 + 121, 861 }, kFrame, true, false, true, never));
    EXPECT_FALSE(OverlayRules::clickOpens({ 720, 859 }, kFrame, true, false, true, never));
    // An open panel is not opened again, even by a click right on the notch.
    EXPECT_FALSE(OverlayRules::clickOpens({ 720, 890 }, kFrame, true, true, true, never));
    EXPECT_FALSE(OverlayRules::clickOpens({ 720, 890 }, kFrame, true, false, true, always));
    // With hiding in full screen turned off, the same full-screen answer that blocked the click
    // above no longer counts.
    EXPECT_TRUE(OverlayRules::clickOpens({ 720, 890 }, kFrame, true, false, false, always));
}

TEST(OverlayRulesTest, FullscreenAnswer)
{
    using platform::WindowInfo;
    const QSizeF screen(1440, 900);
    // Passed as our own process id, so that our own screen-sized window does not count as another
    // program in full screen.
    constexpr qint64 own = 4242;
    struct Case {
        const char* what;
        // No list and an empty list both mean "not full screen", so a failed query does not keep
        // the overlay shut.
        std::optional<std::vector<WindowInfo>> windows;
        bool expected;
    } cases[] = {
        { "no list", std::nullopt, false },
        { "empty list", std::vector<WindowInfo> {}, false },
        { "another program's screen-sized window", std::vector<WindowInfo> { { 0, 17, { 0, 0, 1440, 900 } } }, true },
        { "position is not compared", std::vector<WindowInfo> { { 0, 17, { 300, -50, 1440.5, 899.2 } } }, true },
        { "one point off in height", std::vector<WindowInfo> { { 0, 17, { 0, 0, 1440, 899 } } }, false },
        { "our own window", std::vector<WindowInfo> { { 0, own, { 0, 0, 1440, 900 } } }, false },
        { "a dock layer", std::vector<WindowInfo> { { 20, 17, { 0, 0, 1440, 900 } } }, false },
        { "a window that names no process", std::vector<WindowInfo> { { 0, 0, { 0, 0, 1440, 900 } } }, true },
        { "among ordinary windows", std::vector<WindowInfo> { { 0, 3, { 0, 0, 800, 600 } }, { 0, 9, { 0, 0, 1440, 900 } } },
            true },
    };
    // Only size, layer and owner matter. Sizes may differ by less than a point: 1440.5 x 899.2
    // matches 1440 x 900, but a height of 899 does not. The layer must be 0, and process id 0
    // counts as someone else's.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OverlayRules::fullscreenAnswer(c.windows, screen, own), c.expected);
    }
}

TEST(OverlayRulesTest, SettingsWithDefaults)
{
    // The first three checks expect the built-in values, so this file must not already hold these
    // settings.
    platform::Defaults d(testing::orvinta::homeDir() + "/overlay-settings.json");
    EXPECT_DOUBLE_EQ(OverlayRules::openDelay(d), 0.1);
    EXPECT_FALSE(OverlayRules::openOnClick(d));
    EXPECT_TRUE(OverlayRules::hideInFullscreen(d));
    // Values of the wrong type are ignored, not converted: "0.5" does not become a delay, and the
    // integer 0 does not turn hiding off.
    d.setString("open_delay", "0.5");
    d.setString("open_on_click", "true");
    d.setInt("hide_fullscreen", 0);
    EXPECT_DOUBLE_EQ(OverlayRules::openDelay(d), 0.1);
    EXPECT_FALSE(OverlayRules::openOnClick(d));
    EXPECT_TRUE(OverlayRules::hideInFullscreen(d));
    // An integer is accepted for the delay, as 2 reads back as 2.0; the two switches take real
    // booleans.
    d.setInt("open_delay", 2);
    d.setBool("open_on_click", true);
    d.setBool("hide_fullscreen", false);
    EXPECT_DOUBLE_EQ(OverlayRules::openDelay(d), 2.0);
    EXPECT_TRUE(OverlayRules::openOnClick(d));
    EXPECT_FALSE(OverlayRules::hideInFullscreen(d));

    EXPECT_EQ(OverlayRules::toMilliseconds(0.1), 100);
    EXPECT_EQ(OverlayRules::toMilliseconds(-3), 0);
    // Infinity gives 0 and not the maximum, whereas a finite value that is too large is capped.
    // Converting either one straight to int would be undefined behaviour.
    EXPECT_EQ(OverlayRules::toMilliseconds(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(OverlayRules::toMilliseconds(1e300), std::numeric_limits<int>::max());
}
