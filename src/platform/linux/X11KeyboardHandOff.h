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
    // The window's dialogs come up: whether it has the keyboard now is kept for their end.
    void dialogsOpening(QWidget* window);
    // Its dialogs are going: the keyboard comes back to the window if it had it as they came,
    // rather than go where the window manager puts it. Who had it before take stays as it was.
    void dialogsGone(QWidget* window);
    // Asks the server, whatever the toolkit last heard.
    static bool has(QWidget* window);

private:
    static void focus(QWidget* window);

    xcb_window_t m_previous = XCB_NONE;
    bool m_hadItBeforeDialogs = false;
};

} // namespace platform::x11
