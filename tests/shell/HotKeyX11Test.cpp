// The global shortcut end to end: an XTest key press opens and closes the panel.
#include "app/HotKeyManager.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "shell/AppDelegate.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

namespace {

// The program as launched, past its first run: the shortcut is taken once the pill's first frame
// is out, as the status item is made.
std::unique_ptr<AppDelegate> launched()
{
    platform::Defaults::shared().setBool("onboarding_done", true);
    auto delegate = std::make_unique<AppDelegate>(QStringList { "orvinta" }, platform::Defaults::shared(),
        [](int ms, QObject* context, std::function<void()> fn) { QTimer::singleShot(ms, context, std::move(fn)); });
    delegate->applicationDidFinishLaunching();
    return delegate;
}

xcb_window_t inputFocus(xcb_connection_t* c)
{
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t w = r ? r->focus : XCB_NONE;
    free(r);
    return w;
}

// The shortcut's open gives the panel the keyboard, so the next press arrives while our own
// window has it; the close hands the keyboard back, and the press after that opens again.
TEST(HotKeyX11Test, TheDefaultShortcutOpensAndClosesThePanelWhereverTheKeyboardIs)
{
    const auto delegate = launched();
    auto& center = LiveActivityCenter::shared();
    ASSERT_FALSE(center.panelOpen());
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return delegate->statusItem() != nullptr; }));
    ASSERT_FALSE(HotKeyManager::shared().registrationFailed());
    xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
    const xcb_window_t panel = xcb_window_t(delegate->overlayManager()->window()->winId());

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NE(inputFocus(probe), panel);
        ASSERT_EQ(QProcess::execute("xdotool", { "key", "ctrl+alt+space" }), 0);
        ASSERT_TRUE(testing::orvinta::waitUntil([&] { return center.panelOpen(); }));
        ASSERT_TRUE(testing::orvinta::waitUntil([&] { return inputFocus(probe) == panel; }));
        ASSERT_EQ(QProcess::execute("xdotool", { "key", "ctrl+alt+space" }), 0);
        ASSERT_TRUE(testing::orvinta::waitUntil([&] { return !center.panelOpen(); }));
        ASSERT_TRUE(testing::orvinta::waitUntil([&] { return inputFocus(probe) != panel; }));
    }
    xcb_disconnect(probe);
}

TEST(HotKeyX11Test, AShortcutAnotherProgramHoldsIsReportedAndDoesNothing)
{
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_generic_error_t* error = xcb_request_check(other,
        xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, 65, XCB_GRAB_MODE_ASYNC,
            XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    const auto delegate = launched();
    EXPECT_TRUE(testing::orvinta::waitUntil([] { return HotKeyManager::shared().registrationFailed(); }));
    ASSERT_EQ(QProcess::execute("xdotool", { "key", "ctrl+alt+space" }), 0);
    QTest::qWait(300);
    EXPECT_FALSE(LiveActivityCenter::shared().panelOpen());
    xcb_disconnect(other);
}

} // namespace
