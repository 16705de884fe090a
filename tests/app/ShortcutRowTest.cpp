/*
 * Checks how a shortcut row records a key combination, refuses or cancels one, and shows the
 * outcome in its badge, buttons and notice. Synthetic key presses go straight to a widget; what
 * the row accepts is then looked for in the shared manager, the settings and a fake hotkey
 * service, while a fake beep counts refusals. Recording begins with startRecording or the Change
 * button, and ends on a stored combination, Escape, Cancel, hiding or stopRecording. Several tests
 * rely on the default shortcut, Ctrl+Alt+Space, being in force at the start.
 */
#include "app/HotKeyManager.h"
#include "app/ShortcutRow.h"
#include "platform/Defaults.h"
#include "platform/KeyboardLayout.h"
#include "platform/Platform.h"
#include "platform/SystemBeep.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeGlobalHotKey.h"
#include "support/fakes/FakeKeyboardLayout.h"
#include "support/fakes/FakeSystemBeep.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

constexpr quint32 kKeyA = 38;

class ShortcutRowTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so the manager exists before the fake layout
    // and beep are installed. Rows are built later, in the tests, when both fakes are in place.
    ShortcutRowTest()
        : defaults(testing::orvinta::homeDir() + "/row-settings.json")
        , manager(defaults, hotKey)
    {
        auto layout = std::make_shared<testing::orvinta::FakeKeyboardLayout>();
        layout->keys = { { kKeyA, "a" } };
        platform::Platform::install<platform::KeyboardLayout>(layout);
        beep = std::make_shared<testing::orvinta::FakeSystemBeep>();
        platform::Platform::install<platform::SystemBeep>(beep);
    }

    // Sends a key press the way the X11 platform reports it, to whatever has the focus.
    static void press(QWidget* target, quint32 keyCode, int key, Qt::KeyboardModifiers mods, const QString& text = {})
    {
        // The key code travels as the native scan code, while the native virtual key and modifiers
        // stay 0. sendEvent delivers synchronously, so expectations can follow at once.
        QKeyEvent event(QEvent::KeyPress, key, mods, keyCode, 0, 0, text);
        QApplication::sendEvent(target, &event);
    }

    static QPushButton* button(const ShortcutRow& row, const QString& text)
    {
        // isHidden looks at the child's own state, so this also works on a row that was never
        // shown, where isVisible would be false for its buttons.
        for (auto* b : row.findChildren<QPushButton*>()) {
            if (b->text() == text && !b->isHidden())
                return b;
        }
        return nullptr;
    }

    static bool showsInUse(const ShortcutRow& row)
    {
        for (auto* l : row.findChildren<QLabel*>()) {
            if (l->text().contains("Another program") && !l->isHidden())
                return true;
        }
        return false;
    }

    // The manager is constructed from defaults and hotKey, so it must be declared after both; it
    // is then also destroyed before them.
    platform::Defaults defaults;
    testing::orvinta::FakeGlobalHotKey hotKey;
    HotKeyManager manager;
    std::shared_ptr<testing::orvinta::FakeSystemBeep> beep;
};

TEST_F(ShortcutRowTest, ShowsTheStoredShortcutOrOff)
{
    ShortcutRow row(manager, false);
    EXPECT_EQ(row.badgeText(), QString::fromUtf8("Ctrl+Alt+Space"));
    EXPECT_NE(button(row, "Off"), nullptr);
    EXPECT_NE(button(row, "Change"), nullptr);

    defaults.setBool("hotkey_enabled", false);
    ShortcutRow offRow(manager, true);
    EXPECT_EQ(offRow.badgeText(), "Off");
    EXPECT_EQ(button(offRow, "Off"), nullptr);
    bool labelled = false;
    for (auto* l : offRow.findChildren<QLabel*>())
        labelled |= l->text() == "Open shortcut";
    EXPECT_TRUE(labelled);
}

TEST_F(ShortcutRowTest, RecordsOnlyCombinationsWithSuperAltOrCtrl)
{
    // The masks add up from Ctrl 0x1000, Alt 0x800, Shift 0x200 and Super 0x100: Ctrl+Alt+Super
    // gives 0x1900. Shift may accompany another modifier but is not enough alone. Refused rows
    // leave mask and label unused.
    const struct {
        quint32 keyCode;
        int key;
        Qt::KeyboardModifiers mods;
        bool stored;
        quint32 mask;
        const char* label;
    } cases[] = {
        { kKeyA, Qt::Key_A, Qt::ShiftModifier, false, 0, "" },
        { kKeyA, Qt::Key_A, Qt::NoModifier, false, 0, "" },
        { kKeyA, Qt::Key_A, Qt::MetaModifier | Qt::ShiftModifier, true, 0x300, "Shift+Super+A" },
        { platform::KeyCode::Left, Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, true,
            0x1900, "Ctrl+Alt+Super+Left" },
        { platform::KeyCode::BackSpace, Qt::Key_Backspace, Qt::AltModifier, true, 0x800, "Alt+Backspace" },
        { platform::KeyCode::Space, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier, true, 0x1200, "Ctrl+Shift+Space" },
    };
    ShortcutRow row(manager, false);
    for (const auto& c : cases) {
        const int beepsBefore = beep->beeps;
        row.startRecording();
        press(&row, c.keyCode, c.key, c.mods);
        EXPECT_EQ(row.recording(), !c.stored) << c.label;
        EXPECT_EQ(beep->beeps, beepsBefore + (c.stored ? 0 : 1)) << c.label;
        if (c.stored) {
            const Shortcut expected { c.keyCode, c.mask, QString::fromUtf8(c.label) };
            EXPECT_EQ(row.current(), expected);
            EXPECT_EQ(manager.shortcut(), expected);
            EXPECT_EQ(hotKey.active.first(), std::make_pair(c.keyCode, c.mask));
        }
        // A refused press leaves the row recording, so it is stopped here to let the next case
        // start afresh.
        row.stopRecording();
    }
}

TEST_F(ShortcutRowTest, EscapeAndCancelStopWithoutChangingAnything)
{
    ShortcutRow row(manager, false);
    // Super+Escape has a modifier that would make another key recordable, yet it must cancel just
    // like plain Escape.
    for (Qt::KeyboardModifiers mods : { Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::MetaModifier) }) {
        row.startRecording();
        EXPECT_EQ(row.badgeText(), QString::fromUtf8("Press a shortcut…"));
        EXPECT_NE(button(row, "Cancel"), nullptr);
        EXPECT_EQ(button(row, "Off"), nullptr);
        press(&row, platform::KeyCode::Escape, Qt::Key_Escape, mods);
        EXPECT_FALSE(row.recording());
        EXPECT_EQ(row.current(), Shortcut::defaultShortcut());
    }
    button(row, "Change")->click();
    EXPECT_TRUE(row.recording());
    button(row, "Cancel")->click();
    EXPECT_FALSE(row.recording());
    // Cancelling must not even write the default shortcut back, so the key has to be absent, not
    // merely unchanged.
    EXPECT_FALSE(defaults.contains("hotkey_code"));
    EXPECT_EQ(beep->beeps, 0);
}

TEST_F(ShortcutRowTest, ModifierKeysAloneAreWaitedThrough)
{
    ShortcutRow row(manager, false);
    row.startRecording();
    // Holding Ctrl, then adding Alt: the keys arrive with the modifiers held before them.
    press(&row, 37, Qt::Key_Control, Qt::NoModifier);
    // Alt arrives here with Ctrl already held, which would pass the modifier rule if Alt counted
    // as an ordinary key. The row must neither store it nor beep.
    press(&row, 64, Qt::Key_Alt, Qt::ControlModifier);
    EXPECT_TRUE(row.recording());
    EXPECT_EQ(beep->beeps, 0);
    press(&row, kKeyA, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(row.current(), (Shortcut { kKeyA, 0x1800, QString::fromUtf8("Ctrl+Alt+A") }));
}

TEST_F(ShortcutRowTest, KeysTypedWhileRecordingReachNoView)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* row = new ShortcutRow(manager, false, &window);
    row->move(0, 40);
    window.show();
    field->setFocus();
    row->startRecording();
    // Shift+A is refused as a shortcut, so recording goes on and must be stopped by hand. The same
    // press afterwards does type, which shows that recording was what kept it from the field.
    press(field, kKeyA, Qt::Key_A, Qt::ShiftModifier, "A");
    EXPECT_TRUE(field->text().isEmpty());
    row->stopRecording();
    press(field, kKeyA, Qt::Key_A, Qt::ShiftModifier, "A");
    EXPECT_EQ(field->text(), "A");
}

TEST_F(ShortcutRowTest, HidingTheRowStopsRecording)
{
    QWidget window;
    auto* row = new ShortcutRow(manager, false, &window);
    window.show();
    row->startRecording();
    // The parent window is hidden, not the row itself. Ctrl+A would be a valid shortcut, so the
    // unchanged default below proves that the row no longer listens.
    window.hide();
    EXPECT_FALSE(row->recording());
    auto* field = new QLineEdit(&window);
    press(field, kKeyA, Qt::Key_A, Qt::ControlModifier, "a");
    EXPECT_EQ(row->current(), Shortcut::defaultShortcut());
}

TEST_F(ShortcutRowTest, RowsOnScreenFollowEachOther)
{
    ShortcutRow first(manager, false);
    ShortcutRow second(manager, false);
    first.startRecording();
    press(&first, kKeyA, Qt::Key_A, Qt::ControlModifier);
    // The second row received no event itself; it follows the change through the manager both rows
    // share.
    EXPECT_EQ(second.badgeText(), QString::fromUtf8("Ctrl+A"));

    button(second, "Off")->click();
    EXPECT_EQ(first.badgeText(), "Off");
    EXPECT_EQ(defaults.boolValue("hotkey_enabled"), false);
    EXPECT_TRUE(hotKey.active.isEmpty());

    // After "Off", recording turns the shortcut on again.
    first.startRecording();
    press(&first, kKeyA, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(defaults.boolValue("hotkey_enabled"), true);
    EXPECT_EQ(hotKey.active.first(), std::make_pair(kKeyA, 0x800u));
    EXPECT_NE(button(second, "Off"), nullptr);
}

TEST_F(ShortcutRowTest, SaysWhenAnotherProgramHoldsTheShortcut)
{
    // Ctrl+A is marked as held elsewhere. The row still keeps and shows it after the failed
    // registration, and the notice goes once Alt+A, which is free, is recorded.
    hotKey.taken = { { kKeyA, 0x1000u } };
    ShortcutRow row(manager, false);
    EXPECT_FALSE(showsInUse(row));
    row.startRecording();
    press(&row, kKeyA, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(manager.registrationFailed());
    EXPECT_TRUE(showsInUse(row));
    EXPECT_EQ(row.badgeText(), QString::fromUtf8("Ctrl+A"));

    row.startRecording();
    press(&row, kKeyA, Qt::Key_A, Qt::AltModifier);
    EXPECT_FALSE(showsInUse(row));
}

} // namespace
