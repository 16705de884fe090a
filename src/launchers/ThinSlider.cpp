/*
 * Draws a horizontal slider and turns the pointer's x into a value between the two bounds.
 * Painting takes everything from the stored value through one fraction of the range, so each
 * change asks for a repaint. setValue stays silent while a press or drag also emits valueChanged,
 * so a listener may write the value back without starting a loop.
 */
#include "launchers/ThinSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {
constexpr double kKnob = 13;
constexpr double kTrack = 4;
} // namespace

ThinSlider::ThinSlider(double lower, double upper, QWidget* parent)
    : QWidget(parent)
    , m_lower(lower)
    , m_upper(upper)
    , m_value(lower)
{
    setFixedHeight(22);
    setCursor(Qt::PointingHandCursor);
}

void ThinSlider::setValue(double v)
{
    if (v == m_value)
        return;
    m_value = v;
    update();
}

double ThinSlider::fraction() const
{
    // Equal bounds would divide by zero; the slider then shows as empty.
    return m_upper == m_lower ? 0.0 : (m_value - m_lower) / (m_upper - m_lower);
}

double ThinSlider::fillWidth() const
{
    // Never narrower than the track is high, so the lowest value still leaves a round dot.
    return std::max(kTrack, width() * fraction());
}

double ThinSlider::knobLeft() const
{
    // Centred on the fill's end but held inside the widget: at width 120, fraction 0.5 gives 60 -
    // 6.5 = 53.5, and fraction 1 stops at 107.
    return std::min(width() - kKnob, std::max(0.0, width() * fraction() - kKnob / 2));
}

void ThinSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double mid = height() / 2.0;
    const QColor ink = palette().color(QPalette::WindowText);
    auto capsule = [&](double w, double alpha) {
        QColor c = ink;
        c.setAlphaF(float(alpha * ink.alphaF()));
        p.setBrush(c);
        p.drawRoundedRect(QRectF(0, mid - kTrack / 2, w, kTrack), kTrack / 2, kTrack / 2);
    };
    capsule(width(), 0.16);
    capsule(fillWidth(), 0.9);
    p.setBrush(ink);
    p.drawEllipse(QRectF(knobLeft(), mid - kKnob / 2, kKnob, kKnob));
}

void ThinSlider::setFromPointer(double x)
{
    // A drag goes on outside the widget, where x is negative or past the width; it then gives a
    // bound.
    const double f = width() > 0 ? std::clamp(x / width(), 0.0, 1.0) : 0.0;
    const double v = m_lower + f * (m_upper - m_lower);
    if (v == m_value)
        return;
    m_value = v;
    update();
    emit valueChanged(v);
}

void ThinSlider::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        setFromPointer(e->position().x());
}

void ThinSlider::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() & Qt::LeftButton)
        setFromPointer(e->position().x());
}
