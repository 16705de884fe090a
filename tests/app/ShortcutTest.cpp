#include "app/Shortcut.h"
#include "platform/GlobalHotKey.h"
#include "platform/KeyboardLayout.h"
#include "platform/Platform.h"
#include "support/fakes/FakeKeyboardLayout.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace platform::HotKeyModifier;
namespace KeyCode = platform::KeyCode;

namespace {

// X key codes of letters on a US layout.
constexpr quint32 kKeyA = 38;
constexpr quint32 kKeyZ = 52;
constexpr quint32 kUnknownKey = 191;

class ShortcutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        layout = std::make_shared<testing::orvinta::FakeKeyboardLayout>();
        layout->keys = { { kKeyA, "a" }, { kKeyZ, "ü" }, { KeyCode::Escape, "\x1b" }, { 119, "\x7f" },
            { 200, " " } };
        platform::Platform::install<platform::KeyboardLayout>(layout);
    }
    std::shared_ptr<testing::orvinta::FakeKeyboardLayout> layout;
};

TEST_F(ShortcutTest, CarbonModifiersKeepOnlyTheFourModifierKeys)
{
    const struct {
        Qt::KeyboardModifiers flags;
        quint32 mask;
    } cases[] = {
        { Qt::NoModifier, 0 },
        { Qt::MetaModifier, Super },
        { Qt::ShiftModifier, Shift },
        { Qt::AltModifier, Alt },
        { Qt::ControlModifier, Ctrl },
        { Qt::ControlModifier | Qt::AltModifier, 0x1800 },
        { Qt::MetaModifier | Qt::ShiftModifier, 0x300 },
        { Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, 0x1900 },
        { Qt::KeypadModifier | Qt::GroupSwitchModifier, 0 },
        { Qt::ShiftModifier | Qt::KeypadModifier, Shift },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shortcut::hotKeyModifiers(c.flags), c.mask) << c.flags.toInt();
}

TEST_F(ShortcutTest, LabelNamesModifiersInFixedOrderThenTheKey)
{
    const struct {
        quint32 keyCode;
        Qt::KeyboardModifiers flags;
        const char* label;
    } cases[] = {
        { KeyCode::Space, Qt::ControlModifier | Qt::AltModifier, "Ctrl+Alt+Space" },
        { kKeyA, Qt::MetaModifier | Qt::ShiftModifier, "Shift+Super+A" },
        { KeyCode::Left, Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier, "Ctrl+Alt+Super+Left" },
        { kKeyA, Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier, "Ctrl+Alt+Shift+Super+A" },
        { KeyCode::Return, Qt::ControlModifier, "Ctrl+Return" },
        { KeyCode::Tab, Qt::ControlModifier, "Ctrl+Tab" },
        { KeyCode::BackSpace, Qt::ControlModifier, "Ctrl+Backspace" },
        { KeyCode::Right, Qt::AltModifier, "Alt+Right" },
        { KeyCode::Down, Qt::AltModifier, "Alt+Down" },
        { KeyCode::Up, Qt::AltModifier, "Alt+Up" },
        // Upper-cased from the current layout, not from a fixed one.
        { kKeyZ, Qt::ControlModifier, "Ctrl+Ü" },
        // Nothing printable on the layout: the key's number.
        { kUnknownKey, Qt::ControlModifier, "Ctrl+Key 191" },
        { KeyCode::Escape, Qt::ControlModifier, "Ctrl+Key 9" },
        { 119, Qt::ControlModifier, "Ctrl+Key 119" },
        { 200, Qt::ControlModifier, "Ctrl+Key 200" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shortcut::labelFor(c.keyCode, c.flags), QString::fromUtf8(c.label)) << c.keyCode;
}

TEST_F(ShortcutTest, LabelOfAKeyEventUsesItsNativeKeyCode)
{
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, kKeyA, 0, 0, "A");
    EXPECT_EQ(Shortcut::labelFor(event), QString::fromUtf8("Ctrl+Shift+A"));
}

TEST_F(ShortcutTest, DefaultIsControlOptionSpace)
{
    const Shortcut expected { KeyCode::Space, 0x1800, QString::fromUtf8("Ctrl+Alt+Space") };
    EXPECT_EQ(Shortcut::defaultShortcut(), expected);
    EXPECT_EQ(KeyCode::Space, 65u);
}

// Labels stored by earlier versions in symbols read the way the desktop writes keys; anything
// else stored comes back as it was.
TEST_F(ShortcutTest, StoredLabelsShowInTheDesktopsWording)
{
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        { "⌃⌥Space", "Ctrl+Alt+Space" },
        { "⌃⇧K", "Ctrl+Shift+K" },
        { "⇧⌘A", "Shift+Super+A" },
        { "⌃⌥⇧⌘A", "Ctrl+Alt+Shift+Super+A" },
        { "⌃⌥⌘←", "Ctrl+Alt+Super+Left" },
        { "⌥→", "Alt+Right" },
        { "⌥↓", "Alt+Down" },
        { "⌥↑", "Alt+Up" },
        { "⌃↩", "Ctrl+Return" },
        { "⌃⇥", "Ctrl+Tab" },
        { "⌥⌫", "Alt+Backspace" },
        { "⌃Ü", "Ctrl+Ü" },
        { "⌃Key 191", "Ctrl+Key 191" },
        { "⌃=", "Ctrl+=" },
        { "⌃+", "Ctrl++" },
        // Already in the new form, or nothing to translate.
        { "Ctrl+Alt+Space", "Ctrl+Alt+Space" },
        { "Ctrl+Shift+K", "Ctrl+Shift+K" },
        { "Super+Return", "Super+Return" },
        { "F5", "F5" },
        { "", "" },
        { "Space⌃", "Space⌃" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shortcut::shownLabel(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown)) << c.stored;
}

} // namespace
