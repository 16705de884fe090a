#pragma once

#include <QByteArray>
#include <QPointF>
#include <QRegion>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace platform::x11 {

// The X connection Qt opened, or null when the program does not run on X11 (tests offscreen).
xcb_connection_t* connection();
xcb_window_t rootWindow();
xcb_atom_t atom(const char* name);

// Frees an xcb reply when it goes out of scope.
struct FreeDeleter {
    void operator()(void* p) const { free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The 32-bit values of a property (atoms, windows, cardinals); empty when absent.
std::vector<uint32_t> cardinals(xcb_get_property_reply_t* reply);

// Window-system pixels to Qt's logical points (y down), taking each screen's scale into account.
QPointF toLogical(const QPointF& pixel);
QRegion toPixels(const QRegion& logical, qreal ratio);
// The other way: a rectangle in Qt's logical points (y down) in window-system pixels.
QRect toPixelRect(const QRect& logical);

} // namespace platform::x11
