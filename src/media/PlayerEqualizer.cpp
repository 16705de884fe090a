/*
 * Paints four bars whose heights are sine waves of the current time, so no animation state is
 * kept; the timer, which runs only between show and hide, merely asks for repaints.
 */
#include "media/PlayerEqualizer.h"

#include "platform/Clock.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

struct Bar {
    double x;
    double k;
    double p;
};
// Each bar is 3 wide and starts 5 after the one before, so the last ends at 15 + 3 = 18, the
// widget's width. Different speeds and phases keep them from moving in step.
constexpr Bar kBars[] = { { 0, 5.5, 0 }, { 5, 6.8, 1.7 }, { 10, 8.1, 3.4 }, { 15, 9.4, 5.1 } };

double secondsSince2001(const QDateTime& t)
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return double(reference.msecsTo(t)) / 1000.0;
}

} // namespace

PlayerEqualizer::PlayerEqualizer(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(18, 18);
    setAttribute(Qt::WA_TranslucentBackground);
    m_frames.setInterval(1000 / 30);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

double PlayerEqualizer::barHeight(int bar, double t)
{
    const Bar& b = kBars[std::clamp(bar, 0, 3)];
    // The sine is brought to 0...1 and then to 5...18; a sine of 0 gives 11.5.
    return (std::sin(b.k * t + b.p) * 0.5 + 0.5) * 13 + 5;
}

void PlayerEqualizer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = secondsSince2001(platform::Clock::currentTime());
    const double canvas = height();
    QColor fill(255, 255, 255);
    fill.setAlphaF(0.6f);
    for (int i = 0; i < 4; ++i) {
        const double h = barHeight(i, t);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(kBars[i].x, (canvas - h) / 2, 3, h), 1.5, 1.5);
        painter.fillPath(bar, fill);
    }
}

void PlayerEqualizer::showEvent(QShowEvent*)
{
    m_frames.start();
}

void PlayerEqualizer::hideEvent(QHideEvent*)
{
    m_frames.stop();
}
