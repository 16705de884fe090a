#pragma once

#include <xcb/xcb.h>

class QWidget;

namespace platform::x11 {

// Override-redirect windows never take the keyboard by being shown or clicked: it is handed to
// them, and back to whoever had it before.
class KeyboardHandOff {
public:
    // Gives window the keyboard, remembering who had it.
    void take(QWidget* window);
    // Hands the keyboard back to whoever had it before take, if window still has it.
    void giveBack(QWidget* window);
    // Asks the server, whatever the toolkit last heard.
    static bool has(QWidget* window);

private:
    xcb_window_t m_previous = XCB_NONE;
};

} // namespace platform::x11
