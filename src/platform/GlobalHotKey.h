#pragma once

#include <QObject>
#include <memory>
#include <optional>

namespace platform {

// The program's own modifier mask for stored shortcuts. Each bit stands for one modifier key:
// Super, Shift, Alt and Ctrl.
namespace HotKeyModifier {
inline constexpr quint32 Super = 0x100;
inline constexpr quint32 Shift = 0x200;
inline constexpr quint32 Alt = 0x800;
inline constexpr quint32 Ctrl = 0x1000;
inline constexpr quint32 All = Super | Shift | Alt | Ctrl;
} // namespace HotKeyModifier

// One key combination that reaches the program whichever window has the keyboard.
class GlobalHotKey : public QObject {
    Q_OBJECT
public:
    ~GlobalHotKey() override = default;

    // Takes keyCode (an X11 key code) with modifiers (HotKeyModifier bits) for the whole session,
    // whatever Caps Lock and Num Lock are. Nothing when the combination cannot be had: another
    // program holds it, or there is no X11 display.
    virtual std::optional<quint32> registerHotKey(quint32 keyCode, quint32 modifiers) = 0;
    virtual void unregisterHotKey(quint32 ref) = 0;

    static std::shared_ptr<GlobalHotKey> createDefault();

signals:
    // A registered combination was pressed (once per press, not per key repeat). Main thread.
    void pressed(quint32 ref);
};

} // namespace platform
