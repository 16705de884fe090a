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
        EXPECT_EQ(Shortcut::carbonModifiers(c.flags), c.mask) << c.flags.toInt();
}

TEST_F(ShortcutTest, LabelNamesModifiersInFixedOrderThenTheKey)
{
    const struct {
        quint32 keyCode;
        Qt::KeyboardModifiers flags;
        const char* label;
    } cases[] = {
        { KeyCode::Space, Qt::ControlModifier | Qt::AltModifier, "⌃⌥Space" },
        { kKeyA, Qt::MetaModifier | Qt::ShiftModifier, "⇧⌘A" },
        { KeyCode::Left, Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier, "⌃⌥⌘←" },
        { kKeyA, Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier, "⌃⌥⇧⌘A" },
        { KeyCode::Return, Qt::ControlModifier, "⌃↩" },
        { KeyCode::Tab, Qt::ControlModifier, "⌃⇥" },
        { KeyCode::BackSpace, Qt::ControlModifier, "⌃⌫" },
        { KeyCode::Right, Qt::AltModifier, "⌥→" },
        { KeyCode::Down, Qt::AltModifier, "⌥↓" },
        { KeyCode::Up, Qt::AltModifier, "⌥↑" },
        // Upper-cased from the current layout, not from a fixed one.
        { kKeyZ, Qt::ControlModifier, "⌃Ü" },
        // Nothing printable on the layout: the key's number.
        { kUnknownKey, Qt::ControlModifier, "⌃Key 191" },
        { KeyCode::Escape, Qt::ControlModifier, "⌃Key 9" },
        { 119, Qt::ControlModifier, "⌃Key 119" },
        { 200, Qt::ControlModifier, "⌃Key 200" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shortcut::labelFor(c.keyCode, c.flags), QString::fromUtf8(c.label)) << c.keyCode;
}

TEST_F(ShortcutTest, LabelOfAKeyEventUsesItsNativeKeyCode)
{
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, kKeyA, 0, 0, "A");
    EXPECT_EQ(Shortcut::labelFor(event), QString::fromUtf8("⌃⇧A"));
}

TEST_F(ShortcutTest, DefaultIsControlOptionSpace)
{
    const Shortcut expected { KeyCode::Space, 0x1800, QString::fromUtf8("⌃⌥Space") };
    EXPECT_EQ(Shortcut::defaultShortcut(), expected);
    EXPECT_EQ(KeyCode::Space, 65u);
}

} // namespace
