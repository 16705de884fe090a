#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <sys/types.h>

namespace ScreenGrab {

// The whole desktop (every screen) and where it lies; a null image when it cannot be read.
struct Shot {
    QImage image;
    QRect geometry;
};
Shot desktop();

// The part of shot under area (desktop coordinates).
QImage crop(const Shot& shot, const QRect& area);

// A shown top-level window: its outer frame, and where it takes the pointer (desktop
// coordinates).
struct Window {
    QRect frame;
    QRegion input;
};

// The desktop's top-level windows that are shown and take the pointer somewhere, topmost
// first, leaving out those of the program with process id ignoredPid (the one that asked for
// the capture, whose own panel and pill sit over other windows).
QList<Window> windows(pid_t ignoredPid);
// The frame of the first window that takes the pointer at point; an empty one when none does.
QRect topmostAt(const QList<Window>& windows, const QPoint& point);

} // namespace ScreenGrab
