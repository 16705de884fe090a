#pragma once

#include <functional>
#include <optional>
#include <xcb/xcb.h>

namespace platform::x11 {

// Whether a compositor runs (it owns the _NET_WM_CM_S0 selection). Asked on every paint of the
// pill, so the answer is kept and follows the server's notifications of the selection changing
// hands.
class CompositorWatch {
public:
    // listen: called once the server's events are needed here.
    explicit CompositorWatch(std::function<void()> listen);

    bool present();
    // Reads an event of the server; true when the compositor came or went.
    bool changedBy(const xcb_generic_event_t* event);

private:
    // Asks the server to tell of every change of the selection's owner; false when it cannot
    // (no XFixes), and then the owner is asked each time.
    bool watch(xcb_connection_t* c);

    std::function<void()> m_listen;
    uint8_t m_xfixesEvent = 0;
    std::optional<bool> m_present;
};

} // namespace platform::x11
