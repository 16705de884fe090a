#include "panel/NotchShape.h"

#include <algorithm>

// Qt's arc angles run counter-clockwise on screen (y down), so an angle measured from +x toward
// +y is its negation here, and a sweep toward smaller angles is a positive Qt sweep.
QPainterPath NotchShape::path(const QRectF& rect) const
{
    const double minX = rect.left(), maxX = rect.right(), minY = rect.top(), maxY = rect.bottom();
    const double f = flare;
    const double top = minY + topLead;
    const double left = minX + f;
    const double right = maxX - f;
    // Tiny rectangles (early frames of the grow animation) would give a negative radius.
    const double r = std::max(0.0, std::min({ bottomRadius, (right - left) / 2, maxY - top - f }));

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
