/*
 * Draws four rounded bars whose heights are sines of the current time, so no animation state is
 * kept and a late frame does not shift the motion. The timer just asks for repaints; it runs from
 * show to hide, so a hidden widget asks for no frames.
 */
#include "shell/EqualizerBars.h"

#include "platform/Clock.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr double kReferenceOffset = 978307200.0; // 1 January 2001 in Unix seconds
constexpr int kFrameMs = 1000 / 30;

} // namespace

EqualizerBars::EqualizerBars(const QColor& color, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_compact(compact)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    m_frames.setInterval(kFrameMs);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

QSize EqualizerBars::sizeHint() const
{
    return QSize(m_compact ? 18 : 20, 18);
}

std::array<QRectF, 4> EqualizerBars::bars(double t, bool compact, double canvasHeight)
{
    // Three steps and one bar span 18 in the compact form and 19.5 in the other, within the widths
    // sizeHint gives.
    const double amplitude = compact ? 7 : 12;
    const double step = compact ? 4.9 : 5.5;
    const double width = compact ? 3.3 : 3.0;
    const double frequency[] = { 5.5, 6.8, 8.1, 9.4 };
    const double phase[] = { 0, 1.7, 3.4, 5.1 };
    std::array<QRectF, 4> out;
    for (int k = 0; k < 4; ++k) {
        // The sine is moved from -1..1 to 0..1, so a bar is 4 high at least and 11 (compact) or 16
        // at most, inside the 18 pixel height.
        const double h = amplitude * (0.5 * std::sin(frequency[k] * t + phase[k]) + 0.5) + 4;
        out[size_t(k)] = QRectF(k * step, (canvasHeight - h) / 2, width, h);
    }
    return out;
}

void EqualizerBars::paintEvent(QPaintEvent*)
{
    const double t = double(platform::Clock::currentTime().toMSecsSinceEpoch()) / 1000.0 - kReferenceOffset;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    for (const QRectF& bar : bars(t, m_compact, height())) {
        const double r = bar.width() / 2;
        painter.drawRoundedRect(bar, r, r);
    }
}

void EqualizerBars::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_frames.start();
}

void EqualizerBars::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_frames.stop();
}
