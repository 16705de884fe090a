#pragma once

#include "app/AppTheme.h"
#include "panel/NotchShape.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <optional>

class QPainter;

// The look of the open panel per theme: its outline, the surface fill clipped to it, and the
// chrome around it (shadowed backdrop, border, neon glow).
struct PanelSurface {
    AppTheme theme = AppTheme::Minimal;

    struct Shadow {
        QColor color;
        double radius = 0;
        bool operator==(const Shadow&) const = default;
    };

    // The panel outline of the theme: rounder bottom corners for glass.
    NotchShape outline() const;
    // The rectangle the outline of a panel body of that size is drawn in, with the body hung from
    // (0, 0): 12 wider than the body for its two flares, reaching 2 above it, beyond the top of
    // the screen.
    static QRectF outlineFrame(const QSizeF& body);
    // The surface fill; glass has no blur here, so it is a translucent dark tint.
    QColor fill() const;
    // The backdrop is the outline filled black under this shadow; none in the neon theme.
    std::optional<Shadow> backdropShadow() const;
    // The neon glow around the bordered surface.
    std::optional<Shadow> glow() const;
    // Border line width; 0 is the thinnest line the painter draws.
    double borderWidth() const;

    // The outline filled black (the shadow is the caller's, e.g. a drop-shadow effect).
    void paintBackdrop(QPainter& painter, const QRectF& rect) const;
    // The fill clipped to the outline, then the border stroked over it.
    void paintSurface(QPainter& painter, const QRectF& rect) const;

    bool operator==(const PanelSurface&) const = default;
};
