#include "app/PillSlider.h"

#include "platform/Icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

void fillCapsule(QPainter& p, const QRectF& r, const QColor& color)
{
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(path, color);
}

} // namespace

double PillSlider::fraction(double value, double lower, double upper)
{
    if (upper == lower)
        return 0;
    const double f = (value - lower) / (upper - lower);
    return std::isfinite(f) ? f : 0;
}

double PillSlider::valueAt(double x, double width, double lower, double upper)
{
    const double f = width > 0 && std::isfinite(x) ? std::clamp(x / width, 0.0, 1.0) : 0.0;
    return lower + f * (upper - lower);
}

double PillSlider::fillWidth(double fraction, double width)
{
    return std::min(std::max(width * fraction, double(kHeight)), std::max(width, double(kHeight)));
}

QColor PillSlider::iconColor(double fraction)
{
    return fraction > 0.1 ? QColor::fromRgbF(0, 0, 0, 0.55f) : QColor::fromRgbF(1, 1, 1, 0.75f);
}

PillSlider::PillSlider(const QString& icon, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PillSlider::setIcon(const QString& icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void PillSlider::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void PillSlider::setRange(double lower, double upper)
{
    m_lower = lower;
    m_upper = upper;
    update();
}

QSize PillSlider::sizeHint() const { return { 160, kHeight }; }
QSize PillSlider::minimumSizeHint() const { return { kHeight, kHeight }; }

void PillSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double f = fraction(m_value, m_lower, m_upper);
    fillCapsule(p, QRectF(0, 0, w, kHeight), QColor::fromRgbF(1, 1, 1, 0.18f));
    fillCapsule(p, QRectF(0, 0, fillWidth(f, w), kHeight), Qt::white);
    // A 12 pt semibold symbol, 10 pt in from the leading edge.
    const double glyph = 14;
    platform::Icons::paint(p, QRectF(10, (kHeight - glyph) / 2, glyph, glyph), m_icon, iconColor(f));
}

void PillSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    dragTo(event->position().x());
}

void PillSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        dragTo(event->position().x());
}

void PillSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    dragTo(event->position().x());
    m_dragging = false;
    emit editingFinished();
}

void PillSlider::dragTo(double x)
{
    const double v = valueAt(x, width(), m_lower, m_upper);
    if (v == m_value)
        return;
    m_value = v;
    update();
    emit valueEdited(v);
}
