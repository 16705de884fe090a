// Escape, the shortcut and hovering on the real program, driven through XTest as a user would:
// an Escape over the panel never leaves it shut for good.
#include "RunningProgram.h"
#include "support/DBusSession.h"

#include <QProcess>
#include <QList>
#include <gtest/gtest.h>

namespace {

using testing::orvinta::waitUntil;

// Screen points of the 1440 × 900 test screen: the notch at the top centre, the open panel below
// it (484 × 302), and a place far from both.
const QPoint kOnNotch(720, 5);
const QPoint kOnPanel(720, 200);
const QPoint kFarAway(100, 800);

bool xdotool(const QStringList& arguments) { return QProcess::execute("xdotool", arguments) == 0; }
bool moveTo(const QPoint& p) { return xdotool({ "mousemove", QString::number(p.x()), QString::number(p.y()) }); }

// Kills the compositor the test's X server started with.
bool stopCompositor(xcb_connection_t* c)
{
    xcb_intern_atom_reply_t* cm = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 13, "_NET_WM_CM_S0"), nullptr);
    if (!cm)
        return false;
    const xcb_atom_t selection = cm->atom;
    free(cm);
    auto owner = [&] {
        xcb_get_selection_owner_reply_t* o = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
        const xcb_window_t w = o ? o->owner : XCB_NONE;
        free(o);
        return w;
    };
    if (owner() != XCB_NONE) {
        xcb_kill_client(c, owner());
        xcb_flush(c);
    }
    return waitUntil([&] { return owner() == XCB_NONE; });
}

class EscapeGuardX11Test : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        x = xcb_connect(nullptr, nullptr);
        if (!GetParam()) {
            ASSERT_TRUE(stopCompositor(x));
        }
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(moveTo(kFarAway));
    }
    void TearDown() override { xcb_disconnect(x); }

    void launch(const char* tab)
    {
        // One copy per session: the last one ends before the next starts.
        program.reset();
        ASSERT_TRUE(testing::orvinta::storeSettings(
            QByteArray("{\"onboarding_done\": true, \"selected_tab\": \"") + tab + "\"}\n"));
        program = std::make_unique<testing::orvinta::RunningProgram>(QStringList {});
        ASSERT_TRUE(program->showedFirstFrame());
        // The closed overlay: the pill alone.
        ASSERT_TRUE(waitUntil([&] { return shown() > 0; }));
        closedCount = shown();
    }

    xcb_window_t focusedWindow()
    {
        xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr);
        const xcb_window_t w = focus ? focus->focus : XCB_NONE;
        free(focus);
        return w;
    }

    // The program's window has the X keyboard focus.
    bool hasKeyboard()
    {
        const xcb_window_t w = focusedWindow();
        if (w == XCB_NONE || w == XCB_INPUT_FOCUS_POINTER_ROOT)
            return false;
        xcb_intern_atom_reply_t* pidAtom = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, 11, "_NET_WM_PID"), nullptr);
        xcb_get_property_reply_t* owner = pidAtom
            ? xcb_get_property_reply(x, xcb_get_property(x, 0, w, pidAtom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr)
            : nullptr;
        const bool ours = owner && xcb_get_property_value_length(owner) == 4
            && *static_cast<const uint32_t*>(xcb_get_property_value(owner)) == uint32_t(program->process().processId());
        free(owner);
        free(pidAtom);
        return ours;
    }

    // Escape while the pointer rests over the panel: the shortcut opens it with the keyboard.
    void escapeOverThePanel()
    {
        ASSERT_TRUE(xdotool({ "key", "ctrl+alt+space" }));
        ASSERT_TRUE(opens());
        ASSERT_TRUE(waitUntil([&] { return hasKeyboard(); }));
        ASSERT_TRUE(moveTo(kOnPanel));
        // The program sees the keyboard arrive after the server gives it.
        ASSERT_TRUE(testing::orvinta::caughtUp(focusedWindow()));
        ASSERT_TRUE(xdotool({ "key", "Escape" }));
        ASSERT_TRUE(closes());
    }

    int shown() { return testing::orvinta::windowsShownBy(x, program->process().processId()); }
    bool panelOpen() { return shown() > closedCount; }
    // The panel window leaves the screen once its closing animation is over.
    bool opens() { return waitUntil([&] { return panelOpen(); }, 10000); }
    bool closes() { return waitUntil([&] { return !panelOpen(); }, 10000); }
    bool staysOpen(int ms) { return !waitUntil([&] { return !panelOpen(); }, ms); }
    bool staysClosed(int ms) { return !waitUntil([&] { return panelOpen(); }, ms); }

    // Hovering the notch opens the panel, and moving far away closes it.
    void hoverAndLeave()
    {
        ASSERT_TRUE(moveTo(kOnNotch));
        ASSERT_TRUE(opens());
        ASSERT_TRUE(moveTo(kFarAway));
        ASSERT_TRUE(closes());
    }

    // Hover, Escape over the panel, the shortcut, away, hover: the round the user tried.
    void round()
    {
        hoverAndLeave();
        if (HasFatalFailure())
            return;
        escapeOverThePanel();
        if (HasFatalFailure())
            return;
        // Resting where it was, the pointer does not open it again.
        EXPECT_TRUE(staysClosed(800));

        // The shortcut opens it whatever the Escape guard says, and it stays open under the pointer.
        ASSERT_TRUE(xdotool({ "key", "ctrl+alt+space" }));
        ASSERT_TRUE(opens());
        EXPECT_TRUE(staysOpen(1500));

        ASSERT_TRUE(moveTo(kFarAway));
        ASSERT_TRUE(closes());
        hoverAndLeave();
    }

    // Escape over the panel, then away and back: hovering opens it again without the shortcut.
    void leaveAndHover()
    {
        hoverAndLeave();
        if (HasFatalFailure())
            return;
        escapeOverThePanel();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(moveTo(kFarAway));
        // The closed program has seen the pointer far away before it comes back.
        const QList<xcb_window_t> windows = testing::orvinta::shownWindows(x, program->process().processId());
        ASSERT_FALSE(windows.isEmpty());
        ASSERT_TRUE(testing::orvinta::caughtUp(windows.constFirst()));
        hoverAndLeave();
    }

    testing::orvinta::DBusSession bus;
    xcb_connection_t* x = nullptr;
    std::unique_ptr<testing::orvinta::RunningProgram> program;
    int closedCount = 0;
};

TEST_P(EscapeGuardX11Test, TheShortcutOpensThePanelAfterEscapeOverIt)
{
    for (const char* tab : { "ai_usage", "home" }) {
        SCOPED_TRACE(tab);
        launch(tab);
        if (HasFatalFailure())
            return;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            round();
            if (HasFatalFailure())
                return;
        }
        ASSERT_EQ(program->process().state(), QProcess::Running);
    }
}

TEST_P(EscapeGuardX11Test, HoveringOpensThePanelOnceThePointerHasLeftIt)
{
    launch("ai_usage");
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        leaveAndHover();
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Compositor, EscapeGuardX11Test, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WithCompositor" : "WithoutCompositor"; });

} // namespace
