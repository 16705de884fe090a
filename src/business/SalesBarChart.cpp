/*
 * Draws a list of values as rounded bars, with the geometry left to SalesLogic::barRects. The bars
 * are worked out anew at each paint, so a changed width needs no extra handling.
 */
#include "business/SalesBarChart.h"

#include "app/PaintHelpers.h"
#include "business/SalesLogic.h"

#include <QPainter>

namespace {

constexpr int kChartHeight = 96;

} // namespace

SalesBarChart::SalesBarChart(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(kChartHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SalesBarChart::setValues(const QList<double>& values)
{
    m_values = values;
    update();
}

void SalesBarChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PaintHelpers::white(0.4));
    for (const QRectF& bar : SalesLogic::barRects(m_values, width(), height())) {
        // Buckets of zero or less come back with no height and are skipped, leaving a gap.
        if (bar.height() > 0)
            painter.drawRoundedRect(bar, 1.5, 1.5);
    }
}
