/*
 * Draws a track with a fill over it, keeping two fractions from 0 to 1: the target, which callers
 * read back, and the shown one, which painting uses. Setting a percent moves the target at once;
 * the shown value follows through the animation or jumps.
 */
#include "widgets/PercentBar.h"

#include "app/PaintHelpers.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kStub = 4;

void capsule(QPainter& p, const QRectF& r, const QColor& color)
{
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(path, color);
}

} // namespace

PercentBar::PercentBar(bool animated, QWidget* parent)
    : QWidget(parent)
    , m_animated(animated)
    , m_fill(PaintHelpers::white(0.55))
{
    setFixedHeight(5);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation.setDuration(400);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shown = v.toDouble();
        update();
    });
}

void PercentBar::setPercent(double percent)
{
    // NaN and infinity read as 0; 150 is capped to 100 and gives 1.
    const double fraction = std::isfinite(percent) && percent > 0 ? std::min(percent, 100.0) / 100 : 0;
    if (fraction == m_target)
        return;
    m_target = fraction;
    // A running ease would go on overwriting the shown value set below.
    m_animation.stop();
    // Off screen there is nothing to ease.
    if (m_animated && isVisible()) {
        // Starting from what is drawn now keeps the bar from jumping when a new value interrupts
        // an ease.
        m_animation.setStartValue(m_shown);
        m_animation.setEndValue(fraction);
        m_animation.start();
    } else {
        m_shown = fraction;
        update();
    }
}

void PercentBar::setFillColor(const QColor& color)
{
    if (color == m_fill)
        return;
    m_fill = color;
    update();
}

QRectF PercentBar::fillRect() const
{
    // At a width of 80, a fraction of 0.5 fills 40 pixels and 0.02 gives 1.6, raised to 4.
    return QRectF(0, 0, std::max(m_shown * width(), kStub), height());
}

void PercentBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    capsule(p, QRectF(rect()), PaintHelpers::white(0.1));
    capsule(p, fillRect(), m_fill);
}
