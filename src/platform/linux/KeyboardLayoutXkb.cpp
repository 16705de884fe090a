/*
 * Tells which character a key gives on the active layout with no modifier held. A call goes from
 * the X connection to the core keyboard, its keymap and its live state, takes just the layout
 * group from that state, and looks the key up in a second, blank state set to that group. A step
 * that fails ends the call with no value.
 */
#include "platform/KeyboardLayout.h"

#include "platform/linux/X11Connection.h"

#include <memory>
#include <xkbcommon/xkbcommon-x11.h>

namespace platform {

namespace {

struct XkbFree {
    void operator()(xkb_context* p) const { xkb_context_unref(p); }
    void operator()(xkb_keymap* p) const { xkb_keymap_unref(p); }
    void operator()(xkb_state* p) const { xkb_state_unref(p); }
};
template <class T>
using XkbPtr = std::unique_ptr<T, XkbFree>;

// Reads the keymap from the X server at each call, so a layout switched meanwhile is seen.
class XkbKeyboardLayout : public KeyboardLayout {
public:
    std::optional<QString> baseCharacter(quint32 keyCode) const override
    {
        xcb_connection_t* connection = x11::connection();
        if (!connection)
            return std::nullopt;
        // The XKB extension has to be set up on the connection before the calls below can use it.
        if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                nullptr, nullptr))
            return std::nullopt;
        const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
        if (device == -1)
            return std::nullopt;
        XkbPtr<xkb_context> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
        if (!context)
            return std::nullopt;
        XkbPtr<xkb_keymap> keymap(
            xkb_x11_keymap_new_from_device(context.get(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!keymap)
            return std::nullopt;
        XkbPtr<xkb_state> current(xkb_x11_state_new_from_device(keymap.get(), connection, device));
        if (!current)
            return std::nullopt;
        // The active layout group, but none of the modifiers the user may be holding right now.
        const xkb_layout_index_t group = xkb_state_serialize_layout(current.get(), XKB_STATE_LAYOUT_EFFECTIVE);
        XkbPtr<xkb_state> plain(xkb_state_new(keymap.get()));
        if (!plain)
            return std::nullopt;
        // The zeros clear the modifiers and the first two layout parts; the group goes in as the
        // locked layout, so it alone makes up the effective one.
        xkb_state_update_mask(plain.get(), 0, 0, 0, 0, 0, group);
        char buffer[64];
        const int length = xkb_state_key_get_utf8(plain.get(), keyCode, buffer, sizeof buffer);
        // The length is what the text needs, without its terminator: 0 means the key gives no
        // text, and 64 or more means the buffer cut it short.
        if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
            return std::nullopt;
        return QString::fromUtf8(buffer, length);
    }
};

} // namespace

std::shared_ptr<KeyboardLayout> KeyboardLayout::createDefault()
{
    return std::make_shared<XkbKeyboardLayout>();
}

} // namespace platform
