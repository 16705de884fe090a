#include "platform/linux/X11KeyboardHandOff.h"

#include "platform/linux/X11Connection.h"

#include <QWidget>
#include <cstdlib>
#include <utility>

namespace platform::x11 {

void KeyboardHandOff::take(QWidget* w)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const xcb_window_t own = xcb_window_t(w->winId());
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (focus && focus->focus != own && focus->focus > XCB_INPUT_FOCUS_POINTER_ROOT)
        m_previous = focus->focus;
    KeyboardHandOff::focus(w);
}

void KeyboardHandOff::giveBack(QWidget* w)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus || focus->focus != xcb_window_t(w->winId()))
        return;
    // The window that had the keyboard may be gone by now; then the keyboard follows the pointer.
    xcb_generic_error_t* error
        = xcb_request_check(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_POINTER_ROOT, m_previous, XCB_CURRENT_TIME));
    if (error || m_previous == XCB_NONE) {
        free(error);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    }
    m_previous = XCB_NONE;
    xcb_flush(c);
}

void KeyboardHandOff::dialogsOpening(QWidget* w)
{
    m_hadItBeforeDialogs = connection() && w && w->isVisible() && has(w);
}

void KeyboardHandOff::dialogsGone(QWidget* w)
{
    if (!std::exchange(m_hadItBeforeDialogs, false) || !connection() || !w || !w->isVisible())
        return;
    focus(w);
}

void KeyboardHandOff::focus(QWidget* w)
{
    xcb_connection_t* c = connection();
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(w->winId()), XCB_CURRENT_TIME);
    xcb_flush(c);
    w->activateWindow();
}

bool KeyboardHandOff::has(QWidget* w)
{
    xcb_connection_t* c = connection();
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return focus && w->internalWinId() && focus->focus == xcb_window_t(w->internalWinId());
}

} // namespace platform::x11
