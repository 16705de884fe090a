/*
 * Draws a small bar chart of days with a weekday letter under each bar. setDays stores the list
 * and asks for a repaint; painting then takes each bar from barRect and the text strip from
 * labelBand, so code that asks for these rectangles gets the ones drawn. Both bars and labels
 * divide the width evenly by the number of days, which keeps them aligned.
 */
#include "widgets/WeekChart.h"

#include "app/PaintHelpers.h"
#include "app/UiFont.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kLabelBand = 16;
constexpr double kBarShare = 0.55;
constexpr double kRadius = 3;

} // namespace

WeekChart::WeekChart(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(210, 110);
}

void WeekChart::setDays(const QList<Day>& days)
{
    // The sizes are compared first because this form of std::equal reads as many items from the
    // second list as the first one has. The today flag counts too, since it alone changes a bar's
    // colour.
    const bool same = days.size() == m_days.size()
        && std::equal(days.begin(), days.end(), m_days.begin(), [](const Day& a, const Day& b) {
               return a.date == b.date && a.seconds == b.seconds && a.today == b.today;
           });
    if (same)
        return;
    m_days = days;
    update();
}

QRectF WeekChart::labelBand() const
{
    return QRectF(0, height() - kLabelBand, width(), kLabelBand);
}

QRectF WeekChart::barRect(int index) const
{
    if (index < 0 || index >= m_days.size())
        return {};
    double top = 0;
    // Infinite or NaN values are left out of the maximum, as a single one would spoil the scale of
    // every bar.
    for (const Day& d : m_days)
        if (std::isfinite(d.seconds))
            top = std::max(top, d.seconds);
    const double plot = height() - kLabelBand - 4;
    const double slot = double(width()) / double(m_days.size());
    const double value = m_days[index].seconds;
    // At the fixed height of 110 the plot is 110 - 16 - 4 = 90 high, so with a longest day of 7200
    // seconds a day of 3600 gets 45. The test on top also avoids dividing by zero when all days
    // are empty.
    const double h = top > 0 && std::isfinite(value) && value > 0 ? plot * value / top : 0;
    const double w = slot * kBarShare;
    // Seven days in a width of 210 give slots of 30 and bars of 16.5, with 6.75 free on either
    // side. Bars stand on the line y = plot and grow upwards.
    return QRectF(slot * index + (slot - w) / 2, plot - h, w, h);
}

void WeekChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < m_days.size(); ++i) {
        const QRectF bar = barRect(i);
        if (bar.height() <= 0)
            continue;
        QPainterPath path;
        // The radius is limited to half of each side, so that the corners fit a very low bar: one
        // 2 high gets a radius of 1.
        const double r = std::min({ kRadius, bar.width() / 2, bar.height() / 2 });
        path.addRoundedRect(bar, r, r);
        p.fillPath(path, m_days[i].today ? QColor(Qt::white) : PaintHelpers::white(0.3));
    }
    p.setFont(UiFont::font(10));
    p.setPen(PaintHelpers::white(0.6));
    const QRectF band = labelBand();
    // An empty list would divide by zero here; with 1 instead, the loop below simply has nothing
    // to draw.
    const double slot = double(width()) / std::max<double>(1, m_days.size());
    // The C locale names weekdays by number; English letters read better there.
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    for (int i = 0; i < m_days.size(); ++i)
        p.drawText(QRectF(slot * i, band.top(), slot, band.height()), Qt::AlignCenter,
            locale.dayName(m_days[i].date.dayOfWeek(), QLocale::NarrowFormat));
}
