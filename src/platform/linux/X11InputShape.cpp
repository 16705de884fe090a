#include "platform/linux/X11InputShape.h"

#include "platform/linux/X11Connection.h"

#include <QWidget>
#include <vector>
#include <xcb/shape.h>

namespace platform::x11 {

void setInputShape(QWidget* w, const QRegion& region)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const QRegion pixels = toPixels(region, w->devicePixelRatioF());
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : pixels)
        rects.push_back({ int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()) });
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, xcb_window_t(w->winId()),
        0, 0, uint32_t(rects.size()), rects.data());
    xcb_flush(c);
}

} // namespace platform::x11
