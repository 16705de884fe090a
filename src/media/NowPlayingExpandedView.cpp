#include "media/NowPlayingExpandedView.h"

#include "media/AudioViewModel.h"
#include "media/LyricsService.h"
#include "media/NowPlayingService.h"
#include "media/SyncedLyricsView.h"
#include "media/ThinProgressBar.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"
#include "app/PaintHelpers.h"

#include <QLabel>
#include <QLinearGradient>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPalette>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace {

const QString kEnabledKey = QStringLiteral("lyrics_enabled");
constexpr double kArtwork = 84;
constexpr double kSongWidth = 130;
constexpr double kLyricsHeight = 130;

using PaintHelpers::pixelFont;
using PaintHelpers::white;

QString stateMessage(const LyricsService::State& state, const NowPlayingInfo& info)
{
    using Kind = LyricsService::State::Kind;
    using Result = LyricsLogic::Result::Kind;
    switch (state.kind) {
    case Kind::idle:
        return info.title.isEmpty() ? QStringLiteral("Play a song to see its lyrics.") : QString();
    case Kind::loading:
        return QStringLiteral("Looking for lyrics\u2026");
    case Kind::failed:
        return QStringLiteral("Couldn't reach the lyrics service.");
    case Kind::ready:
        switch (state.result.kind) {
        case Result::instrumental:
            return QStringLiteral("Instrumental");
        case Result::none:
            return QStringLiteral("No lyrics found for this song.");
        case Result::synced:
        case Result::plain:
            return QString();
        }
    }
    return QString();
}

} // namespace

NowPlayingExpandedView::NowPlayingExpandedView(QWidget* parent)
    : NowPlayingExpandedView(std::make_unique<AudioViewModel>(), LyricsService::shared(), platform::Defaults::shared(),
        parent)
{
}

NowPlayingExpandedView::NowPlayingExpandedView(std::unique_ptr<AudioViewModel> player, LyricsService& lyrics,
    platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_player(std::move(player))
    , m_lyrics(lyrics)
    , m_defaults(defaults)
    , m_progress(new ThinProgressBar(*m_player, this))
    , m_synced(new SyncedLyricsView(
          [this] { return m_player->position(platform::Clock::currentTime()); }, this))
    , m_plain(new QScrollArea(this))
    , m_plainText(new QLabel)
    , m_turnOn(new QPushButton(QStringLiteral("Turn on lyrics"), this))
    , m_turnOff(new QPushButton(QStringLiteral("Turn off"), this))
{
    setFixedHeight(178);
    setAttribute(Qt::WA_TranslucentBackground);

    m_plain->setFrameShape(QFrame::NoFrame);
    m_plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_plain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_plain->setWidgetResizable(true);
    m_plain->viewport()->setAutoFillBackground(false);
    m_plainText->setWordWrap(true);
    m_plainText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_plainText->setFont(pixelFont(font(), 13));
    m_plain->setWidget(m_plainText);
    m_plainText->setAutoFillBackground(false);

    m_turnOff->setFlat(true);
    m_turnOff->setCursor(Qt::PointingHandCursor);
    m_turnOff->setFont(pixelFont(font(), 9));
    QPalette faint = m_turnOff->palette();
    faint.setColor(QPalette::ButtonText, QColor::fromRgbF(1, 1, 1, 0.5f));
    m_turnOff->setPalette(faint);

    connect(m_turnOn, &QPushButton::clicked, this, [this] { setLyricsEnabled(true); });
    connect(m_turnOff, &QPushButton::clicked, this, [this] { setLyricsEnabled(false); });
    connect(m_synced, &SyncedLyricsView::lineTapped, this, [this](double time) { m_player->seek(time); });
    connect(m_player.get(), &AudioViewModel::changed, this, [this] {
        // A turn later, so the lookup sees the values that have just landed.
        QTimer::singleShot(0, this, [this] {
            if (lyricsEnabled())
                lookUp();
        });
        rebuild();
    });
    connect(&m_lyrics, &LyricsService::stateChanged, this, &NowPlayingExpandedView::rebuild);
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key != kEnabledKey)
            return;
        if (lyricsEnabled())
            lookUp();
        rebuild();
    });
    rebuild();
}

NowPlayingExpandedView::~NowPlayingExpandedView()
{
    if (m_watching)
        m_player->stop();
}

bool NowPlayingExpandedView::lyricsEnabled() const
{
    return m_defaults.boolValue(kEnabledKey, false);
}

void NowPlayingExpandedView::setLyricsEnabled(bool on)
{
    m_defaults.setBool(kEnabledKey, on);
}

void NowPlayingExpandedView::lookUp()
{
    m_lyrics.update(m_player->info());
}

bool NowPlayingExpandedView::active() const
{
    const NowPlayingInfo& info = m_player->info();
    return info.available && !info.title.isEmpty() && !(info.isWebSession() && !info.playing);
}

QString NowPlayingExpandedView::message() const
{
    if (!lyricsEnabled())
        return QString();
    return stateMessage(m_lyrics.state(), m_player->info());
}

void NowPlayingExpandedView::showEvent(QShowEvent*)
{
    if (!m_watching) {
        m_watching = true;
        m_player->start();
    }
    if (lyricsEnabled())
        lookUp();
}

void NowPlayingExpandedView::hideEvent(QHideEvent*)
{
    if (m_watching) {
        m_watching = false;
        m_player->stop();
    }
}

void NowPlayingExpandedView::rebuild()
{
    const bool on = lyricsEnabled();
    const LyricsService::State& state = m_lyrics.state();
    const bool ready = on && state.kind == LyricsService::State::Kind::ready;
    const bool synced = ready && state.result.kind == LyricsLogic::Result::Kind::synced;
    const bool plain = ready && state.result.kind == LyricsLogic::Result::Kind::plain;
    if (synced)
        m_synced->setLines(state.result.lines);
    if (plain)
        m_plainText->setText(state.result.text);
    m_synced->setVisible(synced);
    m_plain->setVisible(plain);
    m_turnOn->setVisible(!on);
    m_turnOff->setVisible(on);
    const NowPlayingInfo& info = m_player->info();
    m_progress->setVisible(active() && info.duration > 0);
    layoutChildren();
    update();
}

QRectF NowPlayingExpandedView::content() const
{
    return QRectF(rect()).adjusted(2 + 16, 10, -2 - 16, -10);
}

QRectF NowPlayingExpandedView::songColumn() const
{
    const QRectF c = content();
    return QRectF(c.left(), c.top(), kSongWidth, c.height());
}

QRectF NowPlayingExpandedView::lyricsColumn() const
{
    const QRectF c = content();
    const double left = c.left() + kSongWidth + 18;
    return QRectF(left, c.top(), std::max(0.0, c.right() - left), c.height());
}

QRectF NowPlayingExpandedView::artworkRect() const
{
    const QRectF song = songColumn();
    const NowPlayingInfo& info = m_player->info();
    // Artwork, title, then the artist and the bar when shown, centred as one stack.
    double height = kArtwork + 6 + 16;
    if (active() && !info.artist.isEmpty())
        height += 6 + 14;
    if (active() && info.duration > 0)
        height += 6 + 5;
    const double top = song.top() + (song.height() - height) / 2;
    return QRectF(song.center().x() - kArtwork / 2, top, kArtwork, kArtwork);
}

void NowPlayingExpandedView::layoutChildren()
{
    const QRectF art = artworkRect();
    const QRectF song = songColumn();
    const NowPlayingInfo& info = m_player->info();
    double y = art.bottom() + 6 + 16;
    if (active() && !info.artist.isEmpty())
        y += 6 + 14;
    m_progress->setGeometry(int(song.left()), int(y + 6 + 2), int(song.width()), 3);

    const QRectF lyrics = lyricsColumn();
    const QRect box(int(lyrics.left()), int(lyrics.center().y() - kLyricsHeight / 2), int(lyrics.width()),
        int(kLyricsHeight));
    m_synced->setGeometry(box);
    m_plain->setGeometry(box);

    m_turnOn->adjustSize();
    m_turnOn->move(int(lyrics.center().x() - m_turnOn->width() / 2.0), int(lyrics.center().y() + 30));
    // A bare text button: just its text and a little room around it.
    const QFontMetrics small(m_turnOff->font());
    m_turnOff->resize(small.horizontalAdvance(m_turnOff->text()) + 8, small.height() + 4);
    const QRectF c = content();
    m_turnOff->move(int(c.right() - m_turnOff->width()), int(c.bottom() - m_turnOff->height() + 4));
}

void NowPlayingExpandedView::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void NowPlayingExpandedView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(2, 0, -2, 0);
    QPainterPath shape;
    shape.addRoundedRect(card, 18, 18);
    QLinearGradient gradient(card.topLeft(), card.bottomRight());
    gradient.setColorAt(0, white(0.13));
    gradient.setColorAt(1, white(0.03));
    painter.fillPath(shape, gradient);
    painter.setPen(QPen(white(0.07), 0.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card.adjusted(0.3, 0.3, -0.3, -0.3), 17.7, 17.7);

    // Song column.
    const NowPlayingInfo& info = m_player->info();
    const QRectF art = artworkRect();
    QPainterPath clip;
    clip.addRoundedRect(art, 12, 12);
    painter.save();
    painter.setClipPath(clip);
    const QImage& artwork = m_player->artwork();
    if (!artwork.isNull() && active()) {
        const QSizeF scaled = QSizeF(artwork.size()).scaled(art.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(art.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), artwork);
    } else {
        painter.fillRect(art, white(0.08));
        platform::Icons::paint(painter, QRectF(art.center() - QPointF(11, 11), QSizeF(22, 22)), "music.note", white(0.6));
    }
    painter.restore();

    const QRectF song = songColumn();
    double y = art.bottom() + 6;
    painter.setFont(pixelFont(font(), 13, QFont::DemiBold));
    painter.setPen(white(0.9));
    const QString title = active() ? info.title : QStringLiteral("Not Playing");
    painter.drawText(QRectF(song.left(), y, song.width(), 16), Qt::AlignHCenter | Qt::AlignVCenter,
        QFontMetricsF(painter.font()).elidedText(title, Qt::ElideRight, song.width()));
    y += 16 + 6;
    if (active() && !info.artist.isEmpty()) {
        painter.setFont(pixelFont(font(), 11));
        painter.setPen(white(0.55));
        painter.drawText(QRectF(song.left(), y, song.width(), 14), Qt::AlignHCenter | Qt::AlignVCenter,
            QFontMetricsF(painter.font()).elidedText(info.artist, Qt::ElideRight, song.width()));
    }

    // Lyrics column: the opt-in, or a message.
    const QRectF lyrics = lyricsColumn();
    if (!lyricsEnabled()) {
        platform::Icons::paint(painter, QRectF(lyrics.center().x() - 9, lyrics.center().y() - 56, 18, 18), "text.quote",
            white(0.5));
        painter.setFont(pixelFont(font(), 10));
        painter.setPen(white(0.65));
        const QString caption = QStringLiteral("Time-synced lyrics from LRCLIB. Turning this on sends the song's title, "
                                               "artist, album and length to ")
            + m_lyrics.hostName() + QStringLiteral(", and nothing else.");
        painter.drawText(QRectF(lyrics.left(), lyrics.center().y() - 30, lyrics.width(), 52),
            Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, caption);
        return;
    }
    const QString text = message();
    if (!text.isEmpty()) {
        painter.setFont(pixelFont(font(), 10));
        painter.setPen(white(0.55));
        painter.drawText(lyrics, Qt::AlignCenter | Qt::TextWordWrap, text);
    }
    // The source line, bottom trailing, beside "Turn off".
    painter.setFont(pixelFont(font(), 9));
    painter.setPen(white(0.35));
    const QRect off = m_turnOff->geometry();
    painter.drawText(QRectF(content().left(), off.top(), off.left() - 8 - content().left(), off.height()),
        Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Lyrics from LRCLIB"));
}

void NowPlayingExpandedView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && artworkRect().contains(event->position())) {
        m_player->togglePlayPause();
        return;
    }
    QWidget::mousePressEvent(event);
}
