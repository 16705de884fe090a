/*
 * Draws the playback position and turns a drag into a seek. A press inside the touch area starts
 * the drag, and its fraction of the bar then replaces the view model's position in painting. Moves
 * only change that fraction; the release sends one seek and ends the drag. A half-second timer
 * repaints while the widget is shown, since the position advances between the model's changes.
 */
#include "media/PlaybackProgressBar.h"

#include "app/UiFont.h"

#include "media/AudioPlayback.h"
#include "media/AudioViewModel.h"
#include "platform/Clock.h"
#include "app/PaintHelpers.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

using PaintHelpers::white;

void capsule(QPainter& painter, const QRectF& r, const QColor& fill)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

} // namespace

PlaybackProgressBar::PlaybackProgressBar(AudioViewModel& viewModel, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    m_redraw.setInterval(500);
    connect(&m_redraw, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&m_viewModel, &AudioViewModel::changed, this, qOverload<>(&QWidget::update));
}

QRectF PlaybackProgressBar::barRect() const
{
    return QRectF(kTouchMargin, kTouchMargin, width() - 2 * kTouchMargin, 3);
}

double PlaybackProgressBar::fractionAt(double x) const
{
    const QRectF bar = barRect();
    if (bar.width() <= 0)
        return 0;
    // In a widget 200 wide the bar runs from 6 to 194, so x = 53 gives 47 / 188 = 0.25. Points
    // beyond either end count as that end.
    return std::clamp((x - bar.left()) / bar.width(), 0.0, 1.0);
}

void PlaybackProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double duration = m_viewModel.info().duration;
    // Remembered so that a release converts its fraction with the duration last shown to the user.
    m_shownDuration = duration;
    const double position = m_dragFraction ? *m_dragFraction * duration
                                           : m_viewModel.position(platform::Clock::currentTime());
    const double fraction = duration > 0 ? std::clamp(position / duration, 0.0, 1.0) : 0.0;

    const QRectF bar = barRect();
    const double thickness = m_dragFraction ? 5 : 3;
    // The bar thickens around its centre line: at 3 it covers y 6 to 9, while dragged 5 to 10.
    const QRectF track(bar.left(), bar.center().y() - thickness / 2, bar.width(), thickness);
    capsule(painter, track, white(0.2));
    // At least 3 wide, so a round dot remains at the very start or when the duration is unknown.
    capsule(painter, QRectF(track.topLeft(), QSizeF(std::max(3.0, bar.width() * fraction), thickness)), white(0.95));

    painter.setFont(UiFont::font(10));
    painter.setPen(white(0.5));
    const QRectF labels(bar.left(), bar.bottom() + 3, bar.width(), height() - bar.bottom() - 3);
    UiFont::drawTabular(painter, labels, Qt::AlignLeft | Qt::AlignTop, AudioPlayback::clock(position));
    UiFont::drawTabular(painter, labels, Qt::AlignRight | Qt::AlignTop, AudioPlayback::clock(duration));
}

void PlaybackProgressBar::mousePressEvent(QMouseEvent* event)
{
    const QRectF touch = barRect().adjusted(-kTouchMargin, -kTouchMargin, kTouchMargin, kTouchMargin);
    // An ignored press passes on to the parent widget.
    if (event->button() != Qt::LeftButton || !touch.contains(event->position())) {
        event->ignore();
        return;
    }
    m_dragFraction = fractionAt(event->position().x());
    m_shownDuration = m_viewModel.info().duration;
    update();
}

void PlaybackProgressBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragFraction)
        return;
    m_dragFraction = fractionAt(event->position().x());
    update();
}

void PlaybackProgressBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragFraction)
        return;
    // The release point itself counts, not the last move before it.
    const double fraction = fractionAt(event->position().x());
    m_viewModel.seek(fraction * m_shownDuration);
    m_dragFraction.reset();
    update();
}

void PlaybackProgressBar::showEvent(QShowEvent*)
{
    m_redraw.start();
}

void PlaybackProgressBar::hideEvent(QHideEvent*)
{
    m_redraw.stop();
}
