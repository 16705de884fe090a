// Global key grabs and the keyboard layout on a real X server, driven by XTest.
#include "platform/GlobalHotKey.h"
#include "platform/KeyboardLayout.h"
#include "support/TestEnvironment.h"

#include <QWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

using namespace platform::HotKeyModifier;
constexpr quint32 kSpace = platform::KeyCode::Space;

void xdotool(const QStringList& args)
{
    ASSERT_EQ(QProcess::execute("xdotool", args), 0) << args.join(' ').toStdString();
}

// Another X client, as another program on the desktop.
class OtherClient {
public:
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
    }
    ~OtherClient() { xcb_disconnect(m_connection); }

    bool grab(quint16 mods, xcb_keycode_t key)
    {
        auto cookie = xcb_grab_key_checked(m_connection, 1, m_root, mods, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
        free(error);
        return !error;
    }

    // A window of this program, mapped.
    xcb_window_t mapWindow()
    {
        const xcb_window_t w = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, w, m_root, 300, 300, 100, 100, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(m_connection, w);
        xcb_flush(m_connection);
        return w;
    }

    // Gives window the keyboard and waits until it has it (a window manager may take a moment to
    // let a just-mapped window have it).
    bool focus(xcb_window_t window)
    {
        return testing::orvinta::waitUntil([&] {
            xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
            xcb_get_input_focus_reply_t* r
                = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
            const bool has = r && r->focus == window;
            free(r);
            return has;
        });
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
};

TEST(GlobalHotKeyX11Test, PressOfTheGrabbedCombinationIsReportedWhateverTheLockKeys)
{
    auto hotKey = platform::GlobalHotKey::createDefault();
    QSignalSpy pressed(hotKey.get(), &platform::GlobalHotKey::pressed);
    const auto ref = hotKey->registerHotKey(kSpace, Ctrl | Alt);
    ASSERT_TRUE(ref.has_value());

    xdotool({ "key", "ctrl+alt+space" });
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return pressed.count() == 1; }));
    EXPECT_EQ(pressed.first().first().toUInt(), *ref);

    xdotool({ "key", "Caps_Lock" });
    xdotool({ "key", "ctrl+alt+space" });
    xdotool({ "key", "Caps_Lock" });
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return pressed.count() == 2; }));

    // Other modifiers are another combination.
    xdotool({ "key", "ctrl+shift+alt+space", "alt+space" });
    QTest::qWait(200);
    EXPECT_EQ(pressed.count(), 2);

    hotKey->unregisterHotKey(*ref);
    xdotool({ "key", "ctrl+alt+space" });
    QTest::qWait(200);
    EXPECT_EQ(pressed.count(), 2);
}

// With one of our own windows focused, X would hand a grab made with owner events to that window
// instead of the root: the press would be lost, and so would the release that ends a press.
TEST(GlobalHotKeyX11Test, EveryPressIsReportedWhicheverWindowHasTheKeyboard)
{
    auto hotKey = platform::GlobalHotKey::createDefault();
    QSignalSpy pressed(hotKey.get(), &platform::GlobalHotKey::pressed);
    ASSERT_TRUE(hotKey->registerHotKey(kSpace, Ctrl | Alt).has_value());
    QWidget own;
    own.setGeometry(100, 100, 200, 100);
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    OtherClient other;
    const xcb_window_t theirs = other.mapWindow();

    const struct {
        const char* name;
        xcb_window_t window;
    } focused[] = {
        { "another program's window", theirs },
        { "our own window", xcb_window_t(own.winId()) },
        { "another program's window again", theirs },
        { "our own window again", xcb_window_t(own.winId()) },
    };
    int expected = 0;
    for (const auto& f : focused) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(other.focus(f.window));
        // Twice each time: the first press's release must have been seen.
        for (int i = 0; i < 2; ++i) {
            xdotool({ "key", "ctrl+alt+space" });
            ++expected;
            EXPECT_TRUE(testing::orvinta::waitUntil([&] { return pressed.count() == expected; }));
        }
    }
}

TEST(GlobalHotKeyX11Test, ACombinationAnotherProgramHoldsCannotBeRegistered)
{
    auto hotKey = platform::GlobalHotKey::createDefault();
    OtherClient other;
    ASSERT_TRUE(other.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, kSpace));
    EXPECT_FALSE(hotKey->registerHotKey(kSpace, Ctrl | Alt).has_value());
    // A refused registration leaves none of its lock variants behind.
    EXPECT_TRUE(other.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK, kSpace));
    EXPECT_TRUE(hotKey->registerHotKey(kSpace, Super | Shift).has_value());
}

TEST(GlobalHotKeyX11Test, UnregisteringLetsAnotherProgramHaveIt)
{
    auto hotKey = platform::GlobalHotKey::createDefault();
    const auto ref = hotKey->registerHotKey(kSpace, Ctrl | Alt);
    ASSERT_TRUE(ref.has_value());
    OtherClient other;
    EXPECT_FALSE(other.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2, kSpace));
    hotKey->unregisterHotKey(*ref);
    EXPECT_TRUE(other.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2, kSpace));
}

TEST(GlobalHotKeyX11Test, KeyboardLayoutGivesWhatTheKeyTypesWithoutModifiers)
{
    auto layout = platform::KeyboardLayout::createDefault();
    EXPECT_EQ(layout->baseCharacter(38), "a");
    EXPECT_EQ(layout->baseCharacter(10), "1");
    EXPECT_EQ(layout->baseCharacter(kSpace), " ");
    // A modifier key types nothing.
    EXPECT_EQ(layout->baseCharacter(50), std::nullopt);
}

} // namespace

namespace {

TEST(GlobalHotKeyX11Test, KeyboardLayoutFollowsALayoutSwitch)
{
    auto layout = platform::KeyboardLayout::createDefault();
    EXPECT_EQ(layout->baseCharacter(52), "z");
    ASSERT_EQ(QProcess::execute("setxkbmap", { "de" }), 0);
    EXPECT_EQ(layout->baseCharacter(52), "y");
}

} // namespace
