#include "platform/WindowList.h"

#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/linux/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <algorithm>

namespace platform {

namespace {

using x11::atom;
using x11::Reply;

// The window list from the window manager's EWMH hints, or, when no window manager runs, the
// mapped top-level windows themselves. All requests of a step are sent before any answer is
// read, so a list costs two round trips: the root's hints, then every window at once. The list
// is read again only after the server reported a change that can alter it, and each such change
// is announced: among the top-level windows (mapped, moved, resized, restacked, created or
// destroyed), of the root's hints (the window list, the active window, the current desktop), or
// of the active window itself (its state, or its size inside an unchanged frame, as when a
// maximized window goes full screen). While nothing changes, nothing is asked of the server.
class X11WindowList : public WindowList, public QAbstractNativeEventFilter {
public:
    X11WindowList()
    {
        xcb_connection_t* c = x11::connection();
        if (!c)
            return;
        m_root = x11::rootWindow();
        // Qt selects events on the root through the same connection: add to its mask.
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_root), nullptr));
        const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY
            | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        m_rootHints = { atom("_NET_CLIENT_LIST_STACKING"), atom("_NET_CLIENT_LIST"), atom("_NET_ACTIVE_WINDOW"),
            atom("_NET_CURRENT_DESKTOP"), atom("_NET_SUPPORTING_WM_CHECK") };
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~X11WindowList() override
    {
        if (auto* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
        watchActive(XCB_NONE);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto* ev = static_cast<xcb_generic_event_t*>(message);
        switch (ev->response_type & ~0x80) {
        case XCB_PROPERTY_NOTIFY: {
            auto* pn = reinterpret_cast<xcb_property_notify_event_t*>(ev);
            if ((pn->window == m_root && m_rootHints.contains(pn->atom))
                || (pn->window == m_watched && m_watched != XCB_NONE && pn->atom == atom("_NET_WM_STATE")))
                invalidate();
            break;
        }
        // Each of these names the window it was selected on right after the sequence number: the
        // root for its children, the active window for itself.
        case XCB_CONFIGURE_NOTIFY:
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_CREATE_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_REPARENT_NOTIFY:
        case XCB_CIRCULATE_NOTIFY: {
            const xcb_window_t selectedOn = reinterpret_cast<xcb_map_notify_event_t*>(ev)->event;
            if (selectedOn == m_root || (selectedOn == m_watched && m_watched != XCB_NONE))
                invalidate();
            break;
        }
        default:
            break;
        }
        return false;
    }

    std::optional<std::vector<WindowInfo>> onScreenWindows() const override
    {
        if (!m_cache)
            m_cache = read();
        return *m_cache;
    }

private:
    std::optional<std::vector<WindowInfo>> read() const
    {
        xcb_connection_t* c = x11::connection();
        if (!c)
            return std::nullopt;
        const xcb_window_t root = m_root;
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        const auto wmCookie = xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1);
        const auto listCookie = xcb_get_property(c, 0, root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 0, 4096);
        const auto desktopCookie = xcb_get_property(c, 0, root, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1);
        const auto treeCookie = xcb_query_tree(c, root);
        const auto activeCookie = xcb_get_property(c, 0, root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1);
        const Reply<xcb_get_property_reply_t> wm(xcb_get_property_reply(c, wmCookie, nullptr));
        const Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(c, listCookie, nullptr));
        const Reply<xcb_get_property_reply_t> desktop(xcb_get_property_reply(c, desktopCookie, nullptr));
        const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
        const Reply<xcb_get_property_reply_t> active(xcb_get_property_reply(c, activeCookie, nullptr));
        const auto current = x11::cardinals(desktop.get());
        const auto activeWindow = x11::cardinals(active.get());
        watchActive(activeWindow.empty() ? XCB_NONE : activeWindow[0]);

        // A window manager keeps its check window alive and pointing at itself; a stale hint
        // left by one that has quit fails that test.
        const auto wmWindow = x11::cardinals(wm.get());
        if (!wmWindow.empty() && list && list->type == XCB_ATOM_WINDOW) {
            const auto selfCookie = xcb_get_property(c, 0, wmWindow[0], check, XCB_ATOM_WINDOW, 0, 1);
            const auto ids = x11::cardinals(list.get());
            auto pending = request(c, std::vector<xcb_window_t>(ids.begin(), ids.end()));
            const Reply<xcb_get_property_reply_t> self(xcb_get_property_reply(c, selfCookie, nullptr));
            auto managed = collect(c, pending, current, true);
            if (x11::cardinals(self.get()) == wmWindow)
                return managed;
        }
        if (!tree)
            return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        auto pending = request(c,
            std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get())));
        return collect(c, pending, current, false);
    }

    struct Pending {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_get_property_cookie_t pid, type, state, desktop;
    };

    static std::vector<Pending> request(xcb_connection_t* c, const std::vector<xcb_window_t>& windows)
    {
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        const xcb_atom_t typeAtom = atom("_NET_WM_WINDOW_TYPE");
        const xcb_atom_t stateAtom = atom("_NET_WM_STATE");
        const xcb_atom_t desktopAtom = atom("_NET_WM_DESKTOP");
        std::vector<Pending> pending;
        pending.reserve(windows.size());
        for (xcb_window_t w : windows)
            pending.push_back({ xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                xcb_get_property(c, 0, w, typeAtom, XCB_ATOM_ATOM, 0, 16),
                xcb_get_property(c, 0, w, stateAtom, XCB_ATOM_ATOM, 0, 32),
                xcb_get_property(c, 0, w, desktopAtom, XCB_ATOM_CARDINAL, 0, 1) });
        return pending;
    }

    static std::vector<WindowInfo> collect(
        xcb_connection_t* c, const std::vector<Pending>& pending, const std::vector<uint32_t>& current, bool managed)
    {
        const qreal ratio = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
        std::vector<WindowInfo> out;
        for (const Pending& p : pending) {
            Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, p.attributes, nullptr));
            Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, p.geometry, nullptr));
            Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, p.pid, nullptr));
            Reply<xcb_get_property_reply_t> type(xcb_get_property_reply(c, p.type, nullptr));
            Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(c, p.state, nullptr));
            Reply<xcb_get_property_reply_t> desktop(xcb_get_property_reply(c, p.desktop, nullptr));
            if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            if (attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT || (!managed && attributes->override_redirect))
                continue;
            const auto states = x11::cardinals(state.get());
            if (std::find(states.begin(), states.end(), atom("_NET_WM_STATE_HIDDEN")) != states.end())
                continue;
            const auto onDesktop = x11::cardinals(desktop.get());
            if (!onDesktop.empty() && !current.empty() && onDesktop[0] != 0xFFFFFFFFu && onDesktop[0] != current[0])
                continue;
            const int layer = layerOf(x11::cardinals(type.get()));
            if (layer < 0)
                continue;
            const auto pids = x11::cardinals(pid.get());
            const QPointF origin = Platform::get<Screens>().fromWindowSystem(QPointF(geometry->x, geometry->y) / ratio);
            const QSizeF size(geometry->width / ratio, geometry->height / ratio);
            out.push_back({ layer, pids.empty() ? 0 : qint64(pids[0]),
                QRectF(origin.x(), origin.y() - size.height(), size.width(), size.height()) });
        }
        return out;
    }

    // 0 for application windows, above 0 for docks, panels and other helpers, below 0 for the
    // desktop itself (left out). The first type the window names that we know decides.
    static int layerOf(const std::vector<uint32_t>& types)
    {
        for (uint32_t t : types) {
            if (t == atom("_NET_WM_WINDOW_TYPE_DESKTOP"))
                return -1;
            if (t == atom("_NET_WM_WINDOW_TYPE_NORMAL") || t == atom("_NET_WM_WINDOW_TYPE_DIALOG")
                || t == atom("_NET_WM_WINDOW_TYPE_UTILITY"))
                return 0;
            return 20;
        }
        return 0;
    }

    // The list is read afresh next time, and whoever keeps an answer drawn from it hears of it.
    void invalidate()
    {
        m_cache.reset();
        emit changed();
    }

    // Hears of the active window's state and size from now on, and no longer of the one before.
    // Our own windows are left alone: their event masks are Qt's.
    void watchActive(xcb_window_t window) const
    {
        xcb_connection_t* c = x11::connection();
        if (window == m_watched || !c)
            return;
        const auto select = [c](xcb_window_t w, uint32_t mask) {
            // The window may be gone already; the error is of no interest.
            xcb_discard_reply(c, xcb_change_window_attributes_checked(c, w, XCB_CW_EVENT_MASK, &mask).sequence);
        };
        if (m_watched != XCB_NONE)
            select(m_watched, XCB_EVENT_MASK_NO_EVENT);
        const xcb_setup_t* setup = xcb_get_setup(c);
        const bool ours = (window & ~setup->resource_id_mask) == setup->resource_id_base;
        m_watched = ours ? XCB_NONE : window;
        if (m_watched != XCB_NONE)
            select(m_watched, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        xcb_flush(c);
    }

    xcb_window_t m_root = XCB_NONE;
    mutable xcb_window_t m_watched = XCB_NONE;
    QList<xcb_atom_t> m_rootHints;
    mutable std::optional<std::optional<std::vector<WindowInfo>>> m_cache;
};

} // namespace

std::shared_ptr<WindowList> WindowList::createDefault()
{
    return std::make_shared<X11WindowList>();
}

} // namespace platform
