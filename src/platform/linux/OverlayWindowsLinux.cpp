#include "platform/OverlayWindows.h"

#include "platform/linux/X11Connection.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <initializer_list>
#include <xcb/shape.h>

namespace platform {

namespace {

// Override-redirect windows: the window manager neither frames, lists nor moves them, so they
// are on every workspace, have no taskbar entry and never take focus by being shown. We stack
// them ourselves and hand the keyboard to them explicitly.
class X11OverlayWindows : public OverlayWindows {
public:
    void prepare(QWidget* w, bool focusable) override
    {
        Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint;
        if (!focusable)
            flags |= Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
        w->setWindowFlags(flags);
        w->setAttribute(Qt::WA_TranslucentBackground);
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->setAttribute(Qt::WA_X11DoNotAcceptFocus, !focusable);
        w->setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
    }

    void orderFront(QWidget* w) override
    {
        if (!w->isVisible())
            w->show();
        w->raise();
    }

    void setInputRegion(QWidget* w, const QRegion& region) override
    {
        xcb_connection_t* c = x11::connection();
        if (!c)
            return;
        const QRegion pixels = x11::toPixels(region, w->devicePixelRatioF());
        std::vector<xcb_rectangle_t> rects;
        for (const QRect& r : pixels)
            rects.push_back({ int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()) });
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
            xcb_window_t(w->winId()), 0, 0, uint32_t(rects.size()), rects.data());
        xcb_flush(c);
    }

    void setDrawnRegion(QWidget* w, const QRegion& region) override
    {
        if (translucent()) {
            if (!w->mask().isEmpty())
                w->clearMask();
            return;
        }
        // An empty mask would mean "no mask"; a single pixel outside the window hides it instead.
        const QRegion cut = region.isEmpty() ? QRegion(-1, -1, 1, 1) : region;
        if (w->mask() != cut)
            w->setMask(cut);
    }

    void takeKeyboardFocus(QWidget* w) override
    {
        xcb_connection_t* c = x11::connection();
        if (!c)
            return;
        const xcb_window_t own = xcb_window_t(w->winId());
        x11::Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        if (focus && focus->focus != own && focus->focus > XCB_INPUT_FOCUS_POINTER_ROOT)
            m_previous = focus->focus;
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, own, XCB_CURRENT_TIME);
        xcb_flush(c);
        w->activateWindow();
    }

    void giveBackKeyboardFocus(QWidget* w) override
    {
        xcb_connection_t* c = x11::connection();
        if (!c)
            return;
        x11::Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        if (!focus || focus->focus != xcb_window_t(w->winId()))
            return;
        // The window that had the keyboard may be gone by now; then the keyboard follows the pointer.
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_POINTER_ROOT, m_previous, XCB_CURRENT_TIME));
        if (error || m_previous == XCB_NONE) {
            free(error);
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
        }
        m_previous = XCB_NONE;
        xcb_flush(c);
    }

    bool isActive() const override { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

    void prepareFloating(QWidget* w) override
    {
        OverlayWindows::prepareFloating(w);
        w->setAttribute(Qt::WA_X11NetWmWindowTypeUtility);
        xcb_connection_t* c = x11::connection();
        if (!c)
            return;
        // Written before the window is mapped, so the window manager reads them when it takes it
        // on; Qt adds its own states to these rather than replacing them.
        const xcb_window_t id = xcb_window_t(w->winId());
        const xcb_atom_t states[] = { x11::atom("_NET_WM_STATE_ABOVE"), x11::atom("_NET_WM_STATE_STICKY"),
            x11::atom("_NET_WM_STATE_SKIP_TASKBAR"), x11::atom("_NET_WM_STATE_SKIP_PAGER") };
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, x11::atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 4, states);
        const uint32_t everyDesktop = 0xFFFFFFFF;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, x11::atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
        xcb_flush(c);
    }

    void orderFrontFloating(QWidget* w) override
    {
        const bool wasShown = w->isVisible();
        OverlayWindows::orderFrontFloating(w);
        xcb_connection_t* c = x11::connection();
        if (!c || wasShown)
            return;
        // A mapped window asks the window manager instead (a hide and show may have reset them).
        const xcb_window_t id = xcb_window_t(w->winId());
        const uint32_t everyDesktop = 0xFFFFFFFF;
        sendToRoot(c, id, x11::atom("_NET_WM_DESKTOP"), { everyDesktop, 2 });
        sendToRoot(c, id, x11::atom("_NET_WM_STATE"), { 1, x11::atom("_NET_WM_STATE_ABOVE"), x11::atom("_NET_WM_STATE_STICKY"), 2 });
        sendToRoot(c, id, x11::atom("_NET_WM_STATE"),
            { 1, x11::atom("_NET_WM_STATE_SKIP_TASKBAR"), x11::atom("_NET_WM_STATE_SKIP_PAGER"), 2 });
        xcb_flush(c);
    }

    bool translucent() const override
    {
        xcb_connection_t* c = x11::connection();
        if (!c)
            return true;
        static const xcb_atom_t manager = x11::atom("_NET_WM_CM_S0");
        x11::Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, manager), nullptr));
        return owner && owner->owner != XCB_NONE;
    }

private:
    static void sendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, std::initializer_list<uint32_t> data)
    {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        int i = 0;
        for (uint32_t v : data)
            event.data.data32[i++] = v;
        xcb_send_event(c, 0, x11::rootWindow(),
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT, reinterpret_cast<const char*>(&event));
    }

    xcb_window_t m_previous = XCB_NONE;
};

} // namespace

std::shared_ptr<OverlayWindows> OverlayWindows::createDefault()
{
    return std::make_shared<X11OverlayWindows>();
}

} // namespace platform
