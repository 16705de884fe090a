/*
 * Draws a text as moving dots, each picture computed afresh from the clock instead of from the
 * previous one. The text is rasterised when it is set and the grid is kept; on each timer tick the
 * widget repaints, and paintEvent passes the grid, the settings and the current time to frame(),
 * which returns the dots to draw. Since frame() is static and depends on its arguments alone,
 * equal inputs give equal dots. The timer runs between showEvent and hideEvent, so a hidden
 * scroller does no work.
 */
#include "panel/DotMatrixScroller.h"

#include "platform/Clock.h"

#include <QPainter>
#include <cmath>

namespace {

// Seconds from the Unix epoch to 1 January 2001, the reference of the animation clock.
constexpr double kReferenceOffset = 978307200.0;
constexpr int kFrameMs = 16;

// No text lights no dots, so it needs no glyphs: a scroller made empty (as the pill's is at
// start-up) does not load the dot font before anything is shown.
DotMatrix::Grid gridFor(const QString& text)
{
    return text.isEmpty() ? DotMatrix::Grid() : DotMatrix::grid(text);
}

} // namespace

DotMatrixScroller::DotMatrixScroller(const QString& text, const QColor& color, MessageAnimation animation,
    double pitch, double speed, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
    , m_animation(animation)
    , m_pitch(pitch)
    , m_speed(speed)
    , m_grid(gridFor(text))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_frames.setInterval(kFrameMs);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void DotMatrixScroller::setText(const QString& text)
{
    // Returning early avoids rasterising the same text again.
    if (text == m_text)
        return;
    m_text = text;
    m_grid = gridFor(text);
    update();
}

void DotMatrixScroller::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void DotMatrixScroller::setAnimation(MessageAnimation animation)
{
    m_animation = animation;
    update();
}

double DotMatrixScroller::frameTime(const QDateTime& at)
{
    return double(at.toMSecsSinceEpoch()) / 1000.0 - kReferenceOffset;
}

std::vector<DotMatrixScroller::Dot> DotMatrixScroller::frame(const DotMatrix::Grid& grid, MessageAnimation animation,
    const QColor& color, double pitch, double speed, double t, const QSizeF& size)
{
    std::vector<Dot> dots;
    const size_t cols = grid.empty() ? 0 : grid.front().size();
    // Written as !(pitch > 0) so that a NaN pitch is refused too, before it is used as a divisor.
    if (cols == 0 || !(pitch > 0) || !std::isfinite(size.width()) || !std::isfinite(t))
        return dots;
    const double width = size.width();
    const double visible = std::trunc(width / pitch);
    const double total = double(cols) + visible;
    // One cycle is the text plus the whole columns that fit. With 40 columns, width 100 and pitch
    // 3, visible is 33 and total 73; at speed 14 and t = 10 the offset is 140 mod 73 = 67. At
    // offset 0 the first column stands at x = 99, by the right edge; near 73 the last one reaches
    // -3, so the text has left before it starts again.
    const double offset = std::fmod(speed * t, std::max(1.0, total));
    const double top = (size.height() - DotMatrix::kRows * pitch) / 2;

    const double hueBase = 0.3 * t;
    // Swings between 0.8 and 1.5 around the usual radius of 1.15.
    const double pulseRadius = 1.15 + 0.35 * std::sin(4 * t);
    // Truncated in floating point: t is far beyond what a 32-bit integer holds after 9 × t.
    const double sparkleSeed = 37 * std::trunc(9 * t);

    for (size_t i = 0; i < cols; ++i) {
        const double x = (visible - offset + double(i)) * pitch;
        // One pitch of slack on the left lets a dot slide out instead of vanishing at the edge.
        if (x < -pitch || x > width)
            continue;
        const double column = double(i);
        const double hue = std::fmod(0.03 * column + hueBase, 1.0);
        // The shift depends on the column and not the row, so a column moves as one piece, by up
        // to 3 pixels here and 2 for the bounce.
        const double waveShift = 3 * std::sin(0.25 * column + 4 * t);
        const double bounceShift = 2 * std::sin(0.45 * column + 7 * t);
        for (int j = 0; j < DotMatrix::kRows; ++j) {
            if (!grid[size_t(j)][i])
                continue;
            Dot dot { QPointF(x, j * pitch + top), 1.15, color };
            double opacity = 1;
            switch (animation) {
            case MessageAnimation::None:
                break;
            case MessageAnimation::Bounce:
                dot.center.ry() += bounceShift;
                break;
            case MessageAnimation::Wave:
                dot.center.ry() += waveShift;
                break;
            case MessageAnimation::Sparkle:
                // fmod keeps the dividend's sign, like the remainder the pattern was made with.
                if (std::fmod(sparkleSeed + 73 * column + 151 * j, 7.0) < 2)
                    opacity = 0.25;
                break;
            case MessageAnimation::Pulse:
                dot.radius = pulseRadius;
                break;
            case MessageAnimation::Rainbow:
                // A time before the reference makes the hue negative; adding 1 brings it back into
                // the range fromHsvF accepts.
                dot.color = QColor::fromHsvF(float(hue < 0 ? hue + 1 : hue), 0.85f, 1.0f);
                break;
            }
            // Multiplied, not replaced, so a colour that is already translucent stays so: 0.8
            // dimmed by sparkle becomes 0.2.
            dot.color.setAlphaF(float(dot.color.alphaF() * opacity));
            dots.push_back(dot);
        }
    }
    return dots;
}

void DotMatrixScroller::paintEvent(QPaintEvent*)
{
    // Taken from the clock and not from a frame count, so late or skipped ticks do not slow the
    // text.
    const double t = frameTime(platform::Clock::currentTime());
    const auto dots = frame(m_grid, m_animation, m_color, m_pitch, m_speed, t, QSizeF(size()));
    if (dots.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Dot& dot : dots) {
        painter.setBrush(dot.color);
        painter.drawEllipse(dot.center, dot.radius, dot.radius);
    }
}

void DotMatrixScroller::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_frames.start();
}

void DotMatrixScroller::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_frames.stop();
}
