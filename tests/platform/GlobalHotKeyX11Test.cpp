// Global key grabs and the keyboard layout on a real X server, driven by XTest.
#include "platform/GlobalHotKey.h"
#include "platform/KeyboardLayout.h"
#include "support/TestEnvironment.h"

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
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        auto cookie = xcb_grab_key_checked(m_connection, 1, root, mods, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
        free(error);
        return !error;
    }

private:
    xcb_connection_t* m_connection;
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
