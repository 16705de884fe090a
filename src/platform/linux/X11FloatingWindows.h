#pragma once

#include <unordered_map>
#include <xcb/xcb.h>

class QWidget;

namespace platform::x11 {

// Free-standing windows the window manager frames for nobody and keeps above the others on
// every workspace, out of the taskbar and pager. It forgets a window's state when the window is
// hidden and reads the properties only when it takes the window on again, which may be after we
// have written them (it clears them as it lets go of the hidden window). So the state is asked
// for each time it takes a floating window on (its WM_STATE turns normal), as EWMH has it for
// mapped windows: by messages to the root window.
class FloatingWindows {
public:
    // Writes the window's states before it is first mapped. Its WM_STATE is watched from then on.
    void prepare(QWidget* window);
    // Reads an event of the server.
    void handle(const xcb_generic_event_t* event);

private:
    static void askForState(xcb_connection_t* c, xcb_window_t id);

    // Floating windows, and whether the window manager has them in its care.
    std::unordered_map<xcb_window_t, bool> m_managed;
};

} // namespace platform::x11
