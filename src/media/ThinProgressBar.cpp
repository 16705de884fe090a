/*
 * Paints a track and, over it, a fill for the share of the media already played. It repaints when
 * the view model reports a change and, while visible, twice a second, asking for the position at
 * the current time on each paint.
 */
#include "media/ThinProgressBar.h"

#include "media/AudioViewModel.h"
#include "platform/Clock.h"

#include <QPainter>
#include <algorithm>

ThinProgressBar::ThinProgressBar(AudioViewModel& viewModel, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    setFixedHeight(3);
    m_redraw.setInterval(500);
    connect(&m_redraw, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&m_viewModel, &AudioViewModel::changed, this, qOverload<>(&QWidget::update));
}

void ThinProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double duration = m_viewModel.info().duration;
    const double fraction = duration > 0 ? m_viewModel.position(platform::Clock::currentTime()) / duration : 0.0;
    QColor track(255, 255, 255);
    track.setAlphaF(0.18f);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(rect()), 1.5, 1.5);
    QColor fill(255, 255, 255);
    fill.setAlphaF(0.9f);
    painter.setBrush(fill);
    // At 130 wide, 50 s of 200 s fills 32.5. The minimum of 3 leaves a round dot at the start,
    // also when the duration is 0.
    painter.drawRoundedRect(QRectF(0, 0, std::max(3.0, width() * std::clamp(fraction, 0.0, 1.0)), 3), 1.5, 1.5);
}

void ThinProgressBar::showEvent(QShowEvent*)
{
    m_redraw.start();
}

void ThinProgressBar::hideEvent(QHideEvent*)
{
    m_redraw.stop();
}
