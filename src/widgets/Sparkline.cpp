#include "widgets/Sparkline.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <utility>

Sparkline::Sparkline(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Sparkline::setValues(std::vector<double> values)
{
    if (values == m_values)
        return;
    m_values = std::move(values);
    update();
}

void Sparkline::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void Sparkline::draw(QPainter& painter, const QRectF& area, const std::vector<double>& values, const QColor& color)
{
    const size_t n = values.size();
    if (n < 2)
        return;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    // A flat series still needs a divisor; it then lies along the bottom edge.
    const double span = std::max(*hi - *lo, 0.0001);
    const double w = area.width();
    const double h = area.height();
    QPainterPath path;
    for (size_t i = 0; i < n; ++i) {
        const QPointF point(area.left() + double(i) * w / double(n - 1),
                            area.top() + h * (1.0 - (values[i] - *lo) / span));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.restore();
}

void Sparkline::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    draw(p, QRectF(rect()), m_values, m_color);
}
