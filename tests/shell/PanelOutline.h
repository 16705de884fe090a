#pragma once

// What the panel window's shape is, read back from the X server, when the window is cut to the
// open panel's outline.
#include <QPoint>
#include <QRegion>
#include <QSize>

namespace testing::orvinta {

// Whether shape (window coordinates) is the outline of an open panel body of size hanging from
// the middle of the top edge of a window windowWidth wide, with bottom corners of radius: the
// body whole, the flares at the top reaching 6 further out, and nothing in the bottom corners
// outside their curve.
inline bool cutToOutline(const QRegion& shape, int windowWidth, const QSize& body, int radius)
{
    const int left = windowWidth / 2 - body.width() / 2;
    const int right = left + body.width() - 1;
    const int bottom = body.height() - 1;
    const QRegion inner = QRegion(left, 0, body.width(), body.height() - radius)
        + QRegion(left + radius, 0, body.width() - 2 * radius, body.height());
    // A point a fifth of the radius in from a corner along both edges lies outside the curve.
    const int in = radius / 5;
    const bool corners = !shape.contains(QPoint(left + in, bottom - in)) && !shape.contains(QPoint(right - in, bottom - in));
    const bool flares = shape.contains(QPoint(left - 5, 0)) && shape.contains(QPoint(right + 5, 0));
    return (inner - shape).isEmpty() && corners && flares && shape.boundingRect().bottom() <= bottom + 1;
}

} // namespace testing::orvinta
