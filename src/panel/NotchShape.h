#pragma once

#include <QPainterPath>
#include <QRectF>

// The outline of the panel and the pill: a band whose top corners flare outward into the screen
// edge and whose bottom corners are rounded.
struct NotchShape {
    // Wished radius of the bottom corners; shrinks to what the rectangle allows, never below 0.
    double bottomRadius = 0;
    // Width and radius of each outward flare at the top; 0 or less means no flare.
    double flare = 0;
    // Straight vertical run at the outer edge above each flare.
    double topLead = 0;

    // The outline in rect (y grows downward).
    QPainterPath path(const QRectF& rect) const;
    // Whether the outline in rect covers every point of area: there a plain fill draws what the
    // outline's fill would, without tracing its curves.
    bool covers(const QRectF& rect, const QRectF& area) const;

    bool operator==(const NotchShape&) const = default;
};
