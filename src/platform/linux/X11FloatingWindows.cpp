#include "platform/linux/X11FloatingWindows.h"

#include "platform/linux/X11Connection.h"

#include <QWidget>
#include <initializer_list>

namespace platform::x11 {

namespace {

// NormalState in WM_STATE (ICCCM 4.1.3.1).
constexpr uint32_t kNormalState = 1;

void sendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, std::initializer_list<uint32_t> data)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    int i = 0;
    for (uint32_t v : data)
        event.data.data32[i++] = v;
    xcb_send_event(c, 0, rootWindow(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&event));
}

} // namespace

void FloatingWindows::prepare(QWidget* w)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    // Written before the window is mapped, so the window manager reads them when it takes it
    // on; Qt adds its own states to these rather than replacing them.
    const xcb_window_t id = xcb_window_t(w->winId());
    const xcb_atom_t states[] = { atom("_NET_WM_STATE_ABOVE"), atom("_NET_WM_STATE_STICKY"),
        atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER") };
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 4, states);
    const uint32_t everyDesktop = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    xcb_flush(c);
    m_managed.emplace(id, false);
}

void FloatingWindows::handle(const xcb_generic_event_t* ev)
{
    if ((ev->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return;
    const auto* pn = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
    static const xcb_atom_t wmState = atom("WM_STATE");
    const auto it = m_managed.find(pn->window);
    if (pn->atom != wmState || it == m_managed.end())
        return;
    xcb_connection_t* c = connection();
    bool normal = false;
    if (pn->state == XCB_PROPERTY_NEW_VALUE) {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, pn->window, wmState, wmState, 0, 2), nullptr));
        const auto value = cardinals(reply.get());
        normal = !value.empty() && value[0] == kNormalState;
    }
    // Only on the change: the window manager may write WM_STATE again as it applies them.
    if (normal && !it->second)
        askForState(c, pn->window);
    it->second = normal;
}

void FloatingWindows::askForState(xcb_connection_t* c, xcb_window_t id)
{
    constexpr uint32_t add = 1;
    constexpr uint32_t fromPager = 2; // a direct request, not an application's guess
    sendToRoot(c, id, atom("_NET_WM_DESKTOP"), { 0xFFFFFFFF, fromPager });
    sendToRoot(c, id, atom("_NET_WM_STATE"), { add, atom("_NET_WM_STATE_ABOVE"), atom("_NET_WM_STATE_STICKY"), fromPager });
    sendToRoot(
        c, id, atom("_NET_WM_STATE"), { add, atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER"), fromPager });
    xcb_flush(c);
}

} // namespace platform::x11
