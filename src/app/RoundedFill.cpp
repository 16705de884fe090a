#include "app/RoundedFill.h"

#include <QPainter>

RoundedFill::RoundedFill(const QColor& fill, std::optional<double> radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
{
}

void RoundedFill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    const double radius = m_radius.value_or(height() / 2.0);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}
