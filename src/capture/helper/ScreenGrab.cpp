#include "ScreenGrab.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>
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

QList<QRect> windows()
{
    QList<QRect> out;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return out;
    xcb_connection_t* c = x11->connection();
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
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
        if (geo) {
            const int b = geo->border_width;
            out << QRect(geo->x, geo->y, geo->width + 2 * b, geo->height + 2 * b);
            free(geo);
        }
    }
    free(tree);
    return out;
}

QRect topmostAt(const QList<QRect>& windows, const QPoint& point)
{
    for (const QRect& r : windows) {
        if (r.contains(point))
            return r;
    }
    return {};
}

} // namespace ScreenGrab
