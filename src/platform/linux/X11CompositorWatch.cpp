#include "platform/linux/X11CompositorWatch.h"

#include "platform/linux/X11Connection.h"

#include <utility>
#include <xcb/xfixes.h>

namespace platform::x11 {

CompositorWatch::CompositorWatch(std::function<void()> listen)
    : m_listen(std::move(listen))
{
}

bool CompositorWatch::present()
{
    xcb_connection_t* c = connection();
    if (!c)
        return true;
    if (m_present)
        return *m_present;
    const bool watched = watch(c);
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom("_NET_WM_CM_S0")), nullptr));
    const bool present = owner && owner->owner != XCB_NONE;
    if (watched)
        m_present = present;
    return present;
}

bool CompositorWatch::changedBy(const xcb_generic_event_t* ev)
{
    if (!m_xfixesEvent || (ev->response_type & ~0x80) != m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    const auto& event = *reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(ev);
    if (!m_present || event.selection != atom("_NET_WM_CM_S0"))
        return false;
    const bool present = event.owner != XCB_NONE;
    if (present == *m_present)
        return false;
    m_present = present;
    return true;
}

bool CompositorWatch::watch(xcb_connection_t* c)
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return false;
    Reply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    if (!version)
        return false;
    m_xfixesEvent = ext->first_event;
    // Selected before the owner is read, so no change falls between the two.
    xcb_xfixes_select_selection_input(c, rootWindow(), atom("_NET_WM_CM_S0"),
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
            | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    m_listen();
    return true;
}

} // namespace platform::x11
