#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

namespace ScreenGrab {

// The whole desktop (every screen) and where it lies; a null image when it cannot be read.
struct Shot {
    QImage image;
    QRect geometry;
};
Shot desktop();

// The part of shot under area (desktop coordinates).
QImage crop(const Shot& shot, const QRect& area);

// The desktop's top-level windows that are shown, topmost first, by their outer frame.
QList<QRect> windows();
// The first rectangle holding point; an empty one when none does.
QRect topmostAt(const QList<QRect>& windows, const QPoint& point);

} // namespace ScreenGrab
