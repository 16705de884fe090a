#include "platform/linux/X11Connection.h"

#include <QGuiApplication>
#include <QHash>
#include <QScreen>

namespace platform::x11 {

xcb_connection_t* connection()
{
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

xcb_window_t rootWindow()
{
    xcb_connection_t* c = connection();
    if (!c)
        return XCB_NONE;
    const xcb_setup_t* setup = xcb_get_setup(c);
    return xcb_setup_roots_iterator(setup).data->root;
}

xcb_atom_t atom(const char* name)
{
    static QHash<QByteArray, xcb_atom_t> cache;
    const QByteArray key(name);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    xcb_connection_t* c = connection();
    if (!c)
        return XCB_NONE;
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(key.size()), key.constData()), nullptr));
    const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
    cache.insert(key, a);
    return a;
}

std::vector<uint32_t> cardinals(xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    const int n = xcb_get_property_value_length(reply) / 4;
    return std::vector<uint32_t>(data, data + n);
}

QPointF toLogical(const QPointF& pixel)
{
    // Qt keeps each screen's top-left corner and scales the rest of it by the screen's ratio.
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        const qreal r = s->devicePixelRatio();
        const QRectF native(g.topLeft(), QSizeF(g.size()) * r);
        if (native.contains(pixel))
            return g.topLeft() + (pixel - QPointF(g.topLeft())) / r;
    }
    return pixel;
}

QRect toPixelRect(const QRect& logical)
{
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        if (!g.contains(logical.center()))
            continue;
        const qreal r = s->devicePixelRatio();
        const QPointF topLeft = QPointF(g.topLeft()) + QPointF(logical.topLeft() - g.topLeft()) * r;
        return QRectF(topLeft, QSizeF(logical.size()) * r).toAlignedRect();
    }
    return logical;
}

QRegion toPixels(const QRegion& logical, qreal ratio)
{
    if (ratio == 1.0)
        return logical;
    QRegion out;
    for (const QRect& r : logical)
        out += QRect(QPoint(qFloor(r.x() * ratio), qFloor(r.y() * ratio)),
            QPoint(qCeil((r.x() + r.width()) * ratio) - 1, qCeil((r.y() + r.height()) * ratio) - 1));
    return out;
}

} // namespace platform::x11
