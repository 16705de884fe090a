#include "ScreenGrab.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace ScreenGrab {

Shot desktop()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect g = screen->virtualGeometry();
    return { screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage(), g };
}

QImage crop(const Shot& shot, const QRect& area)
{
    if (shot.geometry.isEmpty())
        return {};
    // The picture may hold more pixels than the desktop has points.
    const double scale = double(shot.image.width()) / shot.geometry.width();
    const QRect local = area.intersected(shot.geometry).translated(-shot.geometry.topLeft());
    const QRect pixels(qRound(local.x() * scale), qRound(local.y() * scale), qRound(local.width() * scale),
        qRound(local.height() * scale));
    return shot.image.copy(pixels);
}

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

bool hasProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property)
{
    if (property == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_ANY, 0, 0), nullptr);
    const bool has = reply && reply->type != XCB_ATOM_NONE;
    free(reply);
    return has;
}

// The application's own window inside a top-level one: the window itself unless a window
// manager framed it, else the descendant that carries WM_STATE.
xcb_window_t client(xcb_connection_t* c, xcb_window_t w, xcb_atom_t wmState, int depth = 0)
{
    if (hasProperty(c, w, wmState) || depth > 3)
        return w;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    xcb_window_t found = XCB_WINDOW_NONE;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && found == XCB_WINDOW_NONE; --i) {
            const xcb_window_t inner = client(c, children[i], wmState, depth + 1);
            if (hasProperty(c, inner, wmState))
                found = inner;
        }
        free(tree);
    }
    return found == XCB_WINDOW_NONE ? w : found;
}

std::optional<pid_t> windowPid(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pidAtom)
{
    if (pidAtom == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_get_property_reply_t* reply
        = xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<pid_t> pid;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        pid = pid_t(*static_cast<const uint32_t*>(xcb_get_property_value(reply)));
    free(reply);
    return pid;
}

// Where the window takes the pointer, relative to its inside corner: its input shape, or all
// of it when the server has no shapes.
QRegion inputShape(xcb_connection_t* c, xcb_window_t w, const QRect& inside, bool shapes)
{
    if (!shapes)
        return QRegion(inside);
    xcb_shape_get_rectangles_reply_t* reply
        = xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_INPUT), nullptr);
    if (!reply)
        return QRegion(inside);
    QRegion region;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
        region += QRect(inside.x() + rects[i].x, inside.y() + rects[i].y, rects[i].width, rects[i].height);
    free(reply);
    return region & inside;
}

} // namespace

QList<Window> windows(pid_t ignoredPid)
{
    QList<Window> out;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return out;
    xcb_connection_t* c = x11->connection();
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    const bool shapes = shape && shape->present;
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return out;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    // Children come bottom to top.
    for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0; --i) {
        xcb_get_window_attributes_reply_t* attrs
            = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        const bool shown = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE && attrs->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        free(attrs);
        if (!shown)
            continue;
        xcb_get_geometry_reply_t* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        if (!geo)
            continue;
        const int b = geo->border_width;
        const QRect frame(geo->x, geo->y, geo->width + 2 * b, geo->height + 2 * b);
        const QRect inside(geo->x + b, geo->y + b, geo->width, geo->height);
        free(geo);
        // A window the pointer passes through (an overlay, a shadow) is not what was clicked.
        const QRegion input = inputShape(c, children[i], inside, shapes);
        if (input.isEmpty())
            continue;
        if (ignoredPid > 0 && windowPid(c, client(c, children[i], wmState), pidAtom) == ignoredPid)
            continue;
        out.append({ frame, input });
    }
    free(tree);
    return out;
}

QRect topmostAt(const QList<Window>& windows, const QPoint& point)
{
    for (const Window& w : windows) {
        if (w.input.contains(point))
            return w.frame;
    }
    return {};
}

} // namespace ScreenGrab
