#include "platform/OverlayWindows.h"

#include "platform/linux/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <xcb/shape.h>
#include <xcb/xfixes.h>

namespace platform {

namespace {

// Override-redirect windows: the window manager neither frames, lists nor moves them, so they
// are on every workspace, have no taskbar entry and never take focus by being shown. We stack
// them ourselves and hand the keyboard to them explicitly.
// Floating windows are managed instead, and ask the window manager for their state.
class X11OverlayWindows : public OverlayWindows, public QAbstractNativeEventFilter {
public:
    ~X11OverlayWindows() override
    {
        if (m_watching && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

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
        if (focusable)
            m_owner = w;
    }

    void orderFront(QWidget* w) override
    {
        if (!w->isVisible())
            w->show();
        if (w == m_owner && dialogShown())
            placeBelowDialogs();
        else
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
        // Under a compositor the whole window stays. Without one an empty mask would mean "no
        // mask", so a single pixel outside the window hides it instead.
        const QRegion cut = translucent() ? QRegion() : region.isEmpty() ? QRegion(-1, -1, 1, 1) : region;
        if (w->mask() == cut)
            return;
        w->setMask(cut);
        // Qt leaves the request in its buffer until it next hears from the server, which at rest
        // may be a long while.
        if (xcb_connection_t* c = x11::connection())
            xcb_flush(c);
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

    bool hasKeyboardFocus(QWidget* w) const override
    {
        xcb_connection_t* c = x11::connection();
        if (!c)
            return isActive();
        x11::Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return focus && w->internalWinId() && focus->focus == xcb_window_t(w->internalWinId());
    }

    // The window manager stacks the dialog among the windows it manages, all of which lie below
    // our override-redirect panel; so the panel is put below the dialog instead, until it closes.
    // Qt marks only dialog-typed windows as transient for another.
    void presentDialog(QWidget* dialog) override
    {
        if (!dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
        dialog->winId();
        if (m_owner)
            dialog->windowHandle()->setTransientParent(m_owner->windowHandle());
        if (!m_dialogs.contains(dialog)) {
            QObject::connect(dialog->windowHandle(), &QWindow::visibleChanged, dialog, [this](bool visible) {
                if (!visible && m_owner)
                    QTimer::singleShot(0, m_owner, [this] { dialogClosed(); });
            });
        }
        watchEvents();
        OverlayWindows::presentDialog(dialog);
    }

    QWidget* dialogOwner() const override { return m_owner; }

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
        m_managed.emplace(id, false);
        watchEvents();
    }

    // A window manager forgets a window's state when it is hidden and reads the properties only
    // when it takes the window on again, which may be after we have written them (it clears them
    // as it lets go of the hidden window). So the state is asked for each time the window
    // manager takes a floating window on (its WM_STATE turns normal), as EWMH has it for mapped
    // windows: by messages to the root window.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = ev->response_type & ~0x80;
        if (m_xfixesEvent && kind == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            compositorOwnerChanged(*reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(ev));
            return false;
        }
        if (kind == XCB_EXPOSE) {
            // A dialog shows once the window manager has framed and stacked it.
            const xcb_window_t window = reinterpret_cast<const xcb_expose_event_t*>(ev)->window;
            if (std::any_of(m_dialogs.begin(), m_dialogs.end(),
                    [window](const QPointer<QWidget>& d) { return d && d->internalWinId() == window; }))
                placeBelowDialogs();
            return false;
        }
        if (kind != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* pn = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
        static const xcb_atom_t wmState = x11::atom("WM_STATE");
        const auto it = m_managed.find(pn->window);
        if (pn->atom != wmState || it == m_managed.end())
            return false;
        xcb_connection_t* c = x11::connection();
        bool normal = false;
        if (pn->state == XCB_PROPERTY_NEW_VALUE) {
            x11::Reply<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(c, xcb_get_property(c, 0, pn->window, wmState, wmState, 0, 2), nullptr));
            const auto value = x11::cardinals(reply.get());
            normal = !value.empty() && value[0] == kNormalState;
        }
        // Only on the change: the window manager may write WM_STATE again as it applies them.
        if (normal && !it->second)
            askForFloatingState(c, pn->window);
        it->second = normal;
        return false;
    }

    // Asked on every paint of the pill, so the answer is kept and follows the server's
    // notifications of the compositor's selection changing hands.
    bool translucent() const override
    {
        xcb_connection_t* c = x11::connection();
        if (!c)
            return true;
        if (m_compositor)
            return *m_compositor;
        const bool watched = const_cast<X11OverlayWindows*>(this)->watchCompositor(c);
        x11::Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, x11::atom("_NET_WM_CM_S0")), nullptr));
        const bool present = owner && owner->owner != XCB_NONE;
        if (watched)
            m_compositor = present;
        return present;
    }

private:
    // The panel goes right below the lowest of its dialogs on screen.
    void placeBelowDialogs()
    {
        xcb_connection_t* c = x11::connection();
        if (!c || !m_owner || !m_owner->isVisible())
            return;
        const xcb_window_t root = x11::rootWindow();
        x11::Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!tree)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        int lowest = count;
        for (const QPointer<QWidget>& dialog : m_dialogs) {
            if (!dialog || !dialog->isVisible() || !dialog->internalWinId())
                continue;
            const xcb_window_t top = topLevelHolding(c, root, xcb_window_t(dialog->internalWinId()));
            lowest = std::min(lowest, int(std::find(children, children + count, top) - children));
        }
        if (lowest == count)
            return;
        const uint32_t values[] = { children[lowest], XCB_STACK_MODE_BELOW };
        xcb_configure_window(c, xcb_window_t(m_owner->winId()), XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        xcb_flush(c);
    }

    // The root's child that holds window: the window manager's frame, or the window itself.
    static xcb_window_t topLevelHolding(xcb_connection_t* c, xcb_window_t root, xcb_window_t window)
    {
        for (;;) {
            x11::Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
            if (!tree || tree->parent == root || tree->parent == XCB_NONE)
                return window;
            window = tree->parent;
        }
    }

    // Once the last dialog has gone, the panel comes back to the top; a click on it takes the
    // keyboard as before.
    void dialogClosed()
    {
        if (!dialogShown() && m_owner && m_owner->isVisible())
            m_owner->raise();
    }

    void watchEvents()
    {
        if (m_watching)
            return;
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_watching = true;
    }

    // Asks the server to tell of every change of the compositor selection's owner; false when it
    // cannot (no XFixes), and then the owner is asked each time.
    bool watchCompositor(xcb_connection_t* c)
    {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (!ext || !ext->present)
            return false;
        x11::Reply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        if (!version)
            return false;
        m_xfixesEvent = ext->first_event;
        // Selected before the owner is read, so no change falls between the two.
        xcb_xfixes_select_selection_input(c, x11::rootWindow(), x11::atom("_NET_WM_CM_S0"),
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        watchEvents();
        return true;
    }

    void compositorOwnerChanged(const xcb_xfixes_selection_notify_event_t& event)
    {
        if (!m_compositor || event.selection != x11::atom("_NET_WM_CM_S0"))
            return;
        const bool present = event.owner != XCB_NONE;
        if (present == *m_compositor)
            return;
        m_compositor = present;
        if (onTranslucentChanged)
            onTranslucentChanged();
    }

    // NormalState in WM_STATE (ICCCM 4.1.3.1).
    static constexpr uint32_t kNormalState = 1;

    static void askForFloatingState(xcb_connection_t* c, xcb_window_t id)
    {
        constexpr uint32_t add = 1;
        constexpr uint32_t fromPager = 2; // a direct request, not an application's guess
        sendToRoot(c, id, x11::atom("_NET_WM_DESKTOP"), { 0xFFFFFFFF, fromPager });
        sendToRoot(c, id, x11::atom("_NET_WM_STATE"),
            { add, x11::atom("_NET_WM_STATE_ABOVE"), x11::atom("_NET_WM_STATE_STICKY"), fromPager });
        sendToRoot(c, id, x11::atom("_NET_WM_STATE"),
            { add, x11::atom("_NET_WM_STATE_SKIP_TASKBAR"), x11::atom("_NET_WM_STATE_SKIP_PAGER"), fromPager });
        xcb_flush(c);
    }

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

    // The panel, which dialogs belong to.
    QPointer<QWidget> m_owner;
    // Floating windows, and whether the window manager has them in its care.
    std::unordered_map<xcb_window_t, bool> m_managed;
    bool m_watching = false;
    xcb_window_t m_previous = XCB_NONE;
    uint8_t m_xfixesEvent = 0;
    // Whether a compositor runs, once the server tells of its changes.
    mutable std::optional<bool> m_compositor;
};

} // namespace

std::shared_ptr<OverlayWindows> OverlayWindows::createDefault()
{
    return std::make_shared<X11OverlayWindows>();
}

} // namespace platform
