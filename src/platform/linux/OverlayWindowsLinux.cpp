#include "platform/OverlayWindows.h"

#include "platform/linux/X11Connection.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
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

    xcb_window_t m_previous = XCB_NONE;
};

} // namespace

std::shared_ptr<OverlayWindows> OverlayWindows::createDefault()
{
    return std::make_shared<X11OverlayWindows>();
}

} // namespace platform
