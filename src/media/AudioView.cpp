/*
 * Draws the now-playing card and places its child controls, taking what it shows from the view
 * model it owns. Transport clicks go to the view model, and its changed signal comes back to
 * refresh, which updates the controls, lays them out again and repaints. Showing and hiding the
 * widget start and stop the view model's watch, with m_watching keeping the two calls paired.
 * Painting and layout share their geometry through coverRect and textColumn, so a change there
 * moves both.
 */
#include "media/AudioView.h"

#include "media/AudioSymbolButton.h"
#include "media/AudioViewModel.h"
#include "media/LyricsService.h"
#include "media/PlaybackProgressBar.h"
#include "media/PlayerEqualizer.h"
#include "platform/Icons.h"
#include "app/PaintHelpers.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kPadding = 14;
constexpr double kCover = 96;

using PaintHelpers::pixelFont;
using PaintHelpers::white;

// Scales the colour's own alpha instead of replacing it: a tint at 0.15 drawn with 0.55 ends up
// near 0.08.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

} // namespace

namespace AudioTool {

// Carries a factory, so no view or view model exists until it is called, and each call makes a new
// pair.
AnyTool tool()
{
    return { QStringLiteral("audio_tool"), QStringLiteral("Audio Controls"),
        [](QWidget* parent) -> QWidget* { return new AudioView(parent); } };
}

} // namespace AudioTool

AudioView::AudioView(QWidget* parent)
    : AudioView(std::make_unique<AudioViewModel>(), parent)
{
}

// m_viewModel is declared before the child pointers, so it is already set when it is dereferenced
// for the progress bar. The children belong to this widget through Qt parenting.
AudioView::AudioView(std::unique_ptr<AudioViewModel> viewModel, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_lyrics(new AudioSymbolButton("quote.bubble.fill", 11, { 24, 24 }, this))
    , m_previous(new AudioSymbolButton("backward.fill", 17, { 24, 24 }, this))
    , m_playPause(new AudioSymbolButton("play.fill", 23.5, { 24, 24 }, this))
    , m_next(new AudioSymbolButton("forward.fill", 17, { 24, 24 }, this))
    , m_equalizer(new PlayerEqualizer(this))
    , m_progress(new PlaybackProgressBar(*m_viewModel, this))
{
    setFixedHeight(124);
    setAttribute(Qt::WA_TranslucentBackground);
    m_lyrics->setCircle(white(0.12));
    m_lyrics->setToolTip(QStringLiteral("Lyrics"));
    m_lyrics->setAccessibleName(QStringLiteral("Show lyrics"));
    connect(m_lyrics, &QAbstractButton::clicked, this, [] { LyricsService::shared().setExpanded(true); });
    connect(m_previous, &QAbstractButton::clicked, this, [this] { m_viewModel->skip(MusicLauncher::Skip::previous); });
    connect(m_playPause, &QAbstractButton::clicked, this, [this] { m_viewModel->togglePlayPause(); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { m_viewModel->skip(MusicLauncher::Skip::next); });
    connect(m_viewModel.get(), &AudioViewModel::changed, this, &AudioView::refresh);
    refresh();
}

AudioView::~AudioView()
{
    // Leaving without a hide still gives the service back.
    if (m_watching)
        m_viewModel->stop();
}

void AudioView::showEvent(QShowEvent*)
{
    // Each start() retains the service once more, so a second show without a hide between must not
    // reach it.
    if (!m_watching) {
        m_watching = true;
        m_viewModel->start();
    }
}

void AudioView::hideEvent(QHideEvent*)
{
    if (m_watching) {
        m_watching = false;
        m_viewModel->stop();
    }
}

void AudioView::refresh()
{
    const bool playing = m_viewModel->info().playing;
    m_playPause->setSymbol(playing ? "pause.fill" : "play.fill");
    m_equalizer->setVisible(playing);
    m_progress->setVisible(m_viewModel->showsProgress());
    // Whether the progress bar shows decides how far down the transport sits, so a new reading
    // needs a new layout as well as a repaint.
    layoutChildren();
    update();
}

QRectF AudioView::coverRect() const
{
    // At the fixed height of 124 the top is 124 - 14 - 96 = 14, which leaves equal space above and
    // below.
    return QRectF(kPadding, height() - kPadding - kCover, kCover, kCover);
}

QRectF AudioView::textColumn() const
{
    const double left = kPadding + kCover + 14;
    // The left edge is 14 + 96 + 14 = 124, so at the hinted width of 360 the column is 360 - 124 -
    // 14 = 222 wide. The max keeps a very narrow card from giving a negative width.
    return QRectF(left, kPadding, std::max(0.0, width() - left - kPadding), height() - 2 * kPadding);
}

void AudioView::layoutChildren()
{
    const QRectF column = textColumn();
    const double headerTop = column.top() + 4;
    m_lyrics->move(int(column.right() - 24), int(headerTop));
    // Header: headline (16) + 2 + one byline line (15).
    double y = headerTop + 33;
    if (m_viewModel->showsProgress()) {
        y += 6.5;
        const int m = PlaybackProgressBar::kTouchMargin;
        // The widget grows by the touch margin at the left, right and top, but its bottom stays at
        // y + 18, so the margin does not push the transport down.
        m_progress->setGeometry(int(column.left()) - m, int(y) - m, int(column.width()) + 2 * m, 18 + m);
        y += 18;
    }
    y += 7;
    // Transport centred in the column, the activity indicator trailing in a 38 x 22 frame.
    const double transportWidth = 24 * 3 + 21 * 2;
    const double indicator = 38;
    // The indicator's width comes off first: in a 222 wide column the 114 wide transport starts
    // (222 - 38 - 114) / 2 = 35 in. The steps of 45 below are a 24 button and a 21 gap.
    const double x = column.left() + (column.width() - indicator - transportWidth) / 2;
    m_previous->move(int(x), int(y));
    m_playPause->move(int(x + 45), int(y));
    m_next->move(int(x + 90), int(y));
    m_equalizer->move(int(column.right() - 18), int(y + 3));
}

void AudioView::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void AudioView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(card, 22, 22);
    const QColor tint = m_viewModel->tint();
    QLinearGradient gradient(card.topRight(), card.bottomLeft());
    gradient.setColorAt(0, withAlpha(tint, 0.55));
    gradient.setColorAt(0.5, withAlpha(tint, 0.18));
    gradient.setColorAt(1, white(0.05));
    painter.fillPath(shape, gradient);
    // The border sits inside the edge.
    painter.setPen(QPen(white(0.06), 0.6));
    painter.setBrush(Qt::NoBrush);
    QPainterPath inner;
    // 0.3 is half the pen width, so the stroke's outer side meets the card's edge; the radius
    // shrinks by the same amount to follow the corner.
    inner.addRoundedRect(card.adjusted(0.3, 0.3, -0.3, -0.3), 21.7, 21.7);
    painter.drawPath(inner);

    // Cover, or the placeholder.
    const QRectF cover = coverRect();
    QPainterPath clip;
    clip.addRoundedRect(cover, 12, 12);
    painter.save();
    painter.setClipPath(clip);
    const QImage art = m_viewModel->cover();
    if (!art.isNull()) {
        // Fills the square and lets the clip cut the overhang: 1600 x 900 art becomes about 171 x
        // 96 and loses some 37 at each side.
        const QSizeF scaled = QSizeF(art.size()).scaled(cover.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(cover.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        painter.drawImage(target, art);
    } else {
        painter.fillRect(cover, white(0.08));
        platform::Icons::paint(painter, QRectF(cover.center() - QPointF(14, 14), QSizeF(28, 28)), "music.note",
            white(0.6));
    }
    // Ends the clip to the cover, without which the text beside it would not appear.
    painter.restore();

    // Headline and second line.
    const QRectF column = textColumn();
    // Keeps both text lines clear of the 24 wide lyrics button and 12 of spacing.
    const double textWidth = std::max(0.0, column.width() - 24 - 4 - 8);
    double y = column.top() + 4;
    painter.setPen(white(1.0));
    painter.setFont(pixelFont(font(), 13, QFont::DemiBold));
    const QFontMetricsF headlineMetrics(painter.font());
    painter.drawText(QRectF(column.left(), y, textWidth, headlineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        headlineMetrics.elidedText(m_viewModel->headline(), Qt::ElideRight, textWidth));
    y += headlineMetrics.height() + 2;
    if (const auto second = m_viewModel->secondLine()) {
        painter.setPen(white(0.55));
        // A note may wrap onto a second line, while a byline stays on one and is elided.
        if (second->isNote) {
            painter.setFont(pixelFont(font(), 11));
            const QFontMetricsF metrics(painter.font());
            painter.drawText(QRectF(column.left(), y, textWidth, metrics.lineSpacing() * 2),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, second->text);
        } else {
            painter.setFont(pixelFont(font(), 12));
            const QFontMetricsF metrics(painter.font());
            painter.drawText(QRectF(column.left(), y, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                metrics.elidedText(second->text, Qt::ElideRight, textWidth));
        }
    }

    // The resting activity indicator.
    if (!m_viewModel->info().playing) {
        // The equaliser is hidden now, but layoutChildren still moves it, so its geometry places
        // the resting symbol.
        const QRect eq = m_equalizer->geometry();
        platform::Icons::paint(painter, QRectF(eq.center() - QPointF(6, 6), QSizeF(12, 12)), "waveform", white(0.25));
    }
}
