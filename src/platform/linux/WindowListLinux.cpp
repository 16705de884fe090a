#include "platform/WindowList.h"

#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/linux/X11Connection.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace platform {

namespace {

using x11::atom;
using x11::Reply;

// The window list from the window manager's EWMH hints, or, when no window manager runs, the
// mapped top-level windows themselves. Requests for all windows are sent before any answer is
// read, so one list costs a single round trip per step.
class X11WindowList : public WindowList {
public:
    std::optional<std::vector<WindowInfo>> onScreenWindows() const override
    {
        xcb_connection_t* c = x11::connection();
        if (!c)
            return std::nullopt;
        const xcb_window_t root = x11::rootWindow();
        if (auto managed = clientList(c, root))
            return describe(c, root, *managed, true);
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!tree)
            return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        return describe(c, root,
            std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get())), false);
    }

private:
    static Reply<xcb_get_property_reply_t> property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t a, xcb_atom_t type)
    {
        return Reply<xcb_get_property_reply_t>(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, a, type, 0, 64), nullptr));
    }

    // The managed windows, when a window manager that keeps the EWMH lists is running.
    static std::optional<std::vector<xcb_window_t>> clientList(xcb_connection_t* c, xcb_window_t root)
    {
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        const auto wm = x11::cardinals(property(c, root, check, XCB_ATOM_WINDOW).get());
        if (wm.empty() || x11::cardinals(property(c, wm[0], check, XCB_ATOM_WINDOW).get()) != wm)
            return std::nullopt;
        Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 0, 4096), nullptr));
        if (!list || list->type != XCB_ATOM_WINDOW)
            return std::nullopt;
        const auto ids = x11::cardinals(list.get());
        return std::vector<xcb_window_t>(ids.begin(), ids.end());
    }

    static std::vector<WindowInfo> describe(
        xcb_connection_t* c, xcb_window_t root, const std::vector<xcb_window_t>& windows, bool managed)
    {
        struct Pending {
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_geometry_cookie_t geometry;
            xcb_get_property_cookie_t pid, type, state, desktop;
        };
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        const xcb_atom_t typeAtom = atom("_NET_WM_WINDOW_TYPE");
        const xcb_atom_t stateAtom = atom("_NET_WM_STATE");
        const xcb_atom_t desktopAtom = atom("_NET_WM_DESKTOP");
        const auto current = x11::cardinals(property(c, root, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL).get());

        std::vector<Pending> pending;
        pending.reserve(windows.size());
        for (xcb_window_t w : windows)
            pending.push_back({ xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                xcb_get_property(c, 0, w, typeAtom, XCB_ATOM_ATOM, 0, 16),
                xcb_get_property(c, 0, w, stateAtom, XCB_ATOM_ATOM, 0, 32),
                xcb_get_property(c, 0, w, desktopAtom, XCB_ATOM_CARDINAL, 0, 1) });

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
            int layer = 0;
            for (uint32_t t : x11::cardinals(type.get())) {
                if (t == atom("_NET_WM_WINDOW_TYPE_DESKTOP"))
                    layer = -1;
                else if (t != atom("_NET_WM_WINDOW_TYPE_NORMAL") && t != atom("_NET_WM_WINDOW_TYPE_DIALOG")
                    && t != atom("_NET_WM_WINDOW_TYPE_UTILITY"))
                    layer = 20;
                else
                    continue;
                break;
            }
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
};

} // namespace

std::shared_ptr<WindowList> WindowList::createDefault()
{
    return std::make_shared<X11WindowList>();
}

} // namespace platform
