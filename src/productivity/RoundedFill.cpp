/*
 * Fills the widget's whole rectangle with translucent white, its corners rounded by the radius,
 * both values being fixed at construction.
 */
#include "productivity/RoundedFill.h"

#include "app/PaintHelpers.h"

#include <QPainter>
#include <QPainterPath>

RoundedFill::RoundedFill(double radius, double opacity, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_opacity(opacity)
{
}

void RoundedFill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.fillPath(shape, PaintHelpers::white(m_opacity));
}
