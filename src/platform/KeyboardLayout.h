#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

namespace platform {

// X11 key codes of the keys the program names (evdev numbering, as every current X server uses).
namespace KeyCode {
inline constexpr quint32 Escape = 9;
inline constexpr quint32 BackSpace = 22;
inline constexpr quint32 Tab = 23;
inline constexpr quint32 Return = 36;
inline constexpr quint32 Space = 65;
inline constexpr quint32 Up = 111;
inline constexpr quint32 Left = 113;
inline constexpr quint32 Right = 114;
inline constexpr quint32 Down = 116;
} // namespace KeyCode

// The user's current keyboard layout.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;

    // What the key types on the current layout with no modifier held; nothing when the layout
    // cannot be read or the key types nothing.
    virtual std::optional<QString> baseCharacter(quint32 keyCode) const = 0;

    static std::shared_ptr<KeyboardLayout> createDefault();
};

} // namespace platform
