/*
 * Carries now-playing readings from the sources to the main thread. A request made there takes a
 * ticket and queues a job on the media queue; the job asks the bridge, falls back to a player
 * snapshot, lays the seek hold over the result and posts it back, where it is dropped if its
 * ticket is no longer wanted. The cover is fetched afterwards in the same job, so a slow fetch
 * delays the next reading but not the text already sent. The seek hold is shared between threads
 * behind a mutex.
 */
#include "media/NowPlayingService.h"

#include "media/ArtworkSource.h"
#include "media/MediaBridge.h"
#include "media/MprisWatcher.h"
#include "media/MusicLauncher.h"
#include "platform/Clock.h"
#include "platform/ImageFile.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

#include <algorithm>

namespace {
constexpr int kMaxArtworkRetries = 4;
const QString kReading = QStringLiteral("reading");
}

NowPlayingService::Sources NowPlayingService::Sources::standard()
{
    Sources s;
    s.bridgeInfo = [] { return MediaBridge::info(); };
    s.playerSnapshot = [] { return MusicLauncher::snapshot(); };
    s.bridgeArtwork = [] { return MediaBridge::artwork(); };
    // A failed fetch becomes a null image, which updateArtwork counts as "no cover yet" and tries
    // again at a later reading.
    s.addressArtwork = [](const QString& address) {
        const std::optional<QByteArray> data = ArtworkSource::fetch(address);
        return data ? platform::ImageFile::decode(*data) : QImage();
    };
    s.changes = [] { return std::make_unique<MprisWatcher>(); };
    return s;
}

NowPlayingService::NowPlayingService(Sources sources, const QString& queueName, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_queue(platform::SerialQueue::named(queueName))
    , m_publish(platform::MainQueue::callbackIn(this,
          [this](const NowPlayingInfo& info, const std::optional<AnswerGate::Ticket>& ticket) {
              // A reading applied without a ticket is shown unconditionally.
              if (ticket && !m_gate.wanted(*ticket))
                  return;
              setInfo(info);
              // A player that hung through the reading announces nothing when it goes on.
              if (!info.silentPlayers.isEmpty() && m_users > 0 && m_changes)
                  m_changes->awaitAnswer(info.silentPlayers);
          }))
    , m_publishArtwork(platform::MainQueue::callbackIn(this, [this](const QImage& image) {
        m_artwork = image;
        emit artworkChanged();
    }))
    , m_holdSet(platform::MainQueue::callbackIn(this, [this](const QDateTime& until) { scheduleHoldEnd(until); }))
{
    m_holdEnd.setSingleShot(true);
    connect(&m_holdEnd, &QTimer::timeout, this, [this] {
        if (m_users > 0)
            refresh();
    });
}

NowPlayingService::~NowPlayingService()
{
    // The watcher goes first, so that it cannot queue another reading while the wait below drains
    // the queue.
    m_changes.reset();
    // Queued work refers to this service.
    m_queue.waitUntilIdle();
}

NowPlayingService& NowPlayingService::shared()
{
    // Lives as long as the process.
    static auto* service = new NowPlayingService();
    return *service;
}

void NowPlayingService::retain()
{
    if (m_users++ > 0)
        return;
    if (!m_changes && m_sources.changes) {
        m_changes = m_sources.changes();
        if (m_changes)
            connect(m_changes.get(), &MprisWatcher::changed, this, &NowPlayingService::refresh);
    }
    // Watching begins before the first reading, so a change that falls between the two still leads
    // to a reading.
    if (m_changes)
        m_changes->start();
    refresh();
}

void NowPlayingService::release()
{
    // A release without a matching retain leaves the count at 0 instead of going negative. The
    // watcher is stopped but kept, and the next retain starts it again.
    if (m_users <= 1) {
        m_users = 0;
        if (m_changes)
            m_changes->stop();
        m_holdEnd.stop();
        return;
    }
    --m_users;
}

void NowPlayingService::refresh()
{
    enqueueReading();
}

void NowPlayingService::enqueueReading()
{
    // A burst of changes, or a slow source, leaves at most one reading waiting behind the one
    // that runs.
    if (m_readQueued.exchange(true))
        return;
    // The ticket is taken only when a job is sure to be queued. Taken before the early return, it
    // would outdate the reading already waiting, and no other would replace it.
    m_queue.async([this, ticket = m_gate.ask(kReading)] {
        // Cleared before the sources are asked, so a change that arrives during the read queues
        // another reading instead of being lost.
        m_readQueued = false;
        apply(read(), ticket);
    });
}

void NowPlayingService::perform(std::function<void()> work)
{
    // The reading that follows the command is the one wanted, not one begun before it.
    m_queue.async([this, work = std::move(work), ticket = m_gate.ask(kReading)] {
        if (work)
            work();
        apply(read(), ticket);
    });
}

NowPlayingInfo NowPlayingService::read()
{
    NowPlayingInfo bridge = m_sources.bridgeInfo ? m_sources.bridgeInfo() : NowPlayingInfo();
    // A paused browser tab does not settle the matter: the players are asked first, and the tab is
    // shown only if none of them answers.
    if (!bridge.title.isEmpty() && (!bridge.isWebSession() || bridge.playing))
        return bridge;
    if (m_sources.playerSnapshot) {
        if (std::optional<NowPlayingInfo> snapshot = m_sources.playerSnapshot()) {
            // The snapshot replaces the bridge's record, so the list of silent players is carried
            // over; without it the publish step would not wait for them.
            snapshot->silentPlayers = bridge.silentPlayers;
            return *snapshot;
        }
    }
    return bridge;
}

void NowPlayingService::apply(NowPlayingInfo info, std::optional<AnswerGate::Ticket> ticket)
{
    {
        std::lock_guard lock(m_heldMutex);
        if (m_held) {
            if (platform::Clock::currentTime() < m_held->until) {
                // Position and stamp are replaced together, because readers extrapolate from the
                // pair.
                info.elapsed = m_held->elapsed;
                info.stamp = m_held->stamp;
            } else {
                m_held.reset();
            }
        }
    }
    const QString key = trackKey(info);
    m_publish(info, ticket);
    updateArtwork(key, info);
}

void NowPlayingService::updateArtwork(const QString& key, const NowPlayingInfo& info)
{
    // A track without a cover is tried again at later readings, four times after the first
    // attempt, so five fetches in all. A new key starts the count afresh.
    if (key == m_artworkKey) {
        if (m_artworkFound || key.isEmpty() || m_artworkRetries >= kMaxArtworkRetries)
            return;
        ++m_artworkRetries;
    } else {
        m_artworkRetries = 0;
    }
    m_artworkKey = key;

    QImage image;
    if (!key.isEmpty()) {
        if (info.fromPlayer) {
            if (m_sources.addressArtwork && !info.artworkURL.isEmpty())
                image = m_sources.addressArtwork(info.artworkURL);
        } else if (m_sources.bridgeArtwork) {
            image = m_sources.bridgeArtwork();
        }
    }
    m_artworkFound = !image.isNull();
    // A null image is published too, which removes the previous track's cover.
    m_publishArtwork(image);
}

void NowPlayingService::setInfo(const NowPlayingInfo& info)
{
    m_info = info;
    emit infoChanged();
}

void NowPlayingService::setHeld(std::optional<SeekHold> hold)
{
    // Copied out first, because the hold is moved from below and the timer is armed after the lock
    // is released.
    const std::optional<QDateTime> until = hold ? std::optional(hold->until) : std::nullopt;
    {
        std::lock_guard lock(m_heldMutex);
        m_held = std::move(hold);
    }
    if (until)
        m_holdSet(*until);
}

void NowPlayingService::scheduleHoldEnd(const QDateTime& until)
{
    // Players need not announce where they landed, so read once the hold no longer covers it.
    const qint64 ms = platform::Clock::currentTime().msecsTo(until);
    // The extra 50 ms make the reading find the hold expired: one ending in 2 s is read after 2050
    // ms. An end already past gives 0.
    m_holdEnd.start(int(std::clamp<qint64>(ms + 50, 0, 60 * 1000)));
}

std::optional<SeekHold> NowPlayingService::held() const
{
    std::lock_guard lock(m_heldMutex);
    return m_held;
}

QString NowPlayingService::trackKey(const NowPlayingInfo& info)
{
    if (info.title.isEmpty())
        return {};
    return info.bundle + "|" + info.title + "|" + info.artist + "|" + info.album;
}
