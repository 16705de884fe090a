#include "panel/PanelSurface.h"

#include <QLinearGradient>
#include <QPainter>

NotchShape PanelSurface::outline() const
{
    return NotchShape { theme == AppTheme::Glass ? 32.0 : 26.0, 6, 2.5 };
}

QRectF PanelSurface::outlineFrame(const QSizeF& body)
{
    return { -(body.width() + 12) / 2, -2, body.width() + 12, body.height() + 2 };
}

QColor PanelSurface::fill() const
{
    switch (theme) {
    case AppTheme::Minimal: return Qt::black;
    case AppTheme::Playful: return QColor::fromRgbF(0.1f, 0.05f, 0.08f);
    case AppTheme::Neon: return QColor::fromRgbF(0.02f, 0.04f, 0.06f);
    case AppTheme::Glass: return QColor::fromRgbF(0.16f, 0.16f, 0.18f, 0.62f);
    }
    return Qt::black;
}

std::optional<PanelSurface::Shadow> PanelSurface::backdropShadow() const
{
    switch (theme) {
    case AppTheme::Neon: return std::nullopt;
    case AppTheme::Glass: return Shadow { QColor::fromRgbF(0, 0, 0, 0.75f), 16 };
    case AppTheme::Minimal:
    case AppTheme::Playful: break;
    }
    return Shadow { Qt::black, 16 };
}

std::optional<PanelSurface::Shadow> PanelSurface::glow() const
{
    if (theme != AppTheme::Neon)
        return std::nullopt;
    return Shadow { QColor::fromRgbF(0.25f, 1.0f, 0.55f, 0.35f), 10 };
}

double PanelSurface::borderWidth() const
{
    switch (theme) {
    case AppTheme::Glass: return 1.2;
    case AppTheme::Neon: return 1;
    case AppTheme::Minimal:
    case AppTheme::Playful: break;
    }
    return 0;
}

void PanelSurface::paintBackdrop(QPainter& painter, const QRectF& rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline().path(rect), Qt::black);
    painter.restore();
}

void PanelSurface::paintSurface(QPainter& painter, const QRectF& rect) const
{
    const QPainterPath path = outline().path(rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, fill());

    QBrush brush(AppThemes::borderColor(theme));
    if (theme == AppTheme::Glass) {
        QLinearGradient g(rect.topLeft(), rect.bottomLeft());
        g.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.35f));
        g.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.06f));
        g.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.2f));
        brush = QBrush(g);
    }
    QPen pen(brush, borderWidth(), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(path, pen);
    painter.restore();
}
