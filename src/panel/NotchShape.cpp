#include "panel/NotchShape.h"

#include <algorithm>

namespace {

// The body between the flares and the radius its bottom corners get in rect.
struct Body {
    Body(const NotchShape& shape, const QRectF& rect)
        : left(rect.left() + shape.flare)
        , right(rect.right() - shape.flare)
        // Tiny rectangles (early frames of the grow animation) would give a negative radius.
        , radius(std::max(0.0,
              std::min({ shape.bottomRadius, (right - left) / 2, rect.bottom() - rect.top() - shape.topLead - shape.flare })))
    {
    }

    double left;
    double right;
    double radius;
};

} // namespace

bool NotchShape::covers(const QRectF& rect, const QRectF& area) const
{
    const Body body(*this, rect);
    if (area.isEmpty() || area.top() < rect.top() || area.bottom() > rect.bottom())
        return false;
    // Above the bottom corners the body is full width; between them it reaches the bottom.
    const bool aboveCorners = area.left() >= body.left && area.right() <= body.right
        && area.bottom() <= rect.bottom() - body.radius;
    const bool betweenCorners = area.left() >= body.left + body.radius && area.right() <= body.right - body.radius;
    return aboveCorners || betweenCorners;
}

// Qt's arc angles run counter-clockwise on screen (y down), so an angle measured from +x toward
// +y is its negation here, and a sweep toward smaller angles is a positive Qt sweep.
QPainterPath NotchShape::path(const QRectF& rect) const
{
    const double minX = rect.left(), maxX = rect.right(), minY = rect.top(), maxY = rect.bottom();
    const double f = flare;
    const double top = minY + topLead;
    const Body body(*this, rect);
    const double left = body.left;
    const double right = body.right;
    const double r = body.radius;

    QPainterPath p;
    p.moveTo(minX, minY);
    p.lineTo(maxX, minY);
    if (f > 0) {
        p.lineTo(maxX, top);
        p.arcTo(QRectF(maxX - f, top, 2 * f, 2 * f), 90, 90);
    }
    p.lineTo(right, maxY - r);
    if (r > 0)
        p.arcTo(QRectF(right - 2 * r, maxY - 2 * r, 2 * r, 2 * r), 0, -90);
    p.lineTo(left + r, maxY);
    if (r > 0)
        p.arcTo(QRectF(left, maxY - 2 * r, 2 * r, 2 * r), 270, -90);
    p.lineTo(left, top + f);
    if (f > 0) {
        p.arcTo(QRectF(minX - f, top, 2 * f, 2 * f), 0, 90);
        p.lineTo(minX, minY);
    }
    p.closeSubpath();
    return p;
}
