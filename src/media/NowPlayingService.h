#pragma once

#include "app/AnswerGate.h"
#include "media/NowPlayingInfo.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class MprisWatcher;

namespace platform {
class SerialQueue;
}

// A seek hold: until `until`, readings show `elapsed` at `stamp` instead of what the source says,
// so the position does not jump back while the player catches up with a seek.
struct SeekHold {
    double elapsed = 0;
    QDateTime stamp;
    QDateTime until;
    bool operator==(const SeekHold&) const = default;
};

// The one shared source of now-playing information. While anyone watches (retain/release) it
// reads once at once and then whenever the players announce a change, on the media queue, and
// publishes the reading and the track's artwork on the main thread; between changes readers
// carry the position on from `elapsed`, `stamp` and the rate. Transport commands go through
// perform() on the same queue, so commands and readings never overlap, and a reading begun before
// a command is not published over what the command shows.
class NowPlayingService : public QObject {
    Q_OBJECT
public:
    // Where readings and covers come from, and what tells of changes; standard() is the media
    // bridge and the players on the session bus.
    struct Sources {
        std::function<NowPlayingInfo()> bridgeInfo;
        std::function<std::optional<NowPlayingInfo>()> playerSnapshot;
        std::function<QImage()> bridgeArtwork;
        std::function<QImage(const QString& address)> addressArtwork;
        // Made on the main thread at the first watcher; none: readings come only from refresh().
        std::function<std::unique_ptr<MprisWatcher>()> changes;
        static Sources standard();
    };

    explicit NowPlayingService(
        Sources sources = Sources::standard(), const QString& queueName = "orvinta.media", QObject* parent = nullptr);
    ~NowPlayingService() override;
    static NowPlayingService& shared();

    // Watchers: changes are followed while at least one holds the service. Main thread.
    void retain();
    void release();
    int users() const { return m_users; }

    // Queues one reading, unless one is already waiting to run. Main thread.
    void refresh();
    // Queues work on the media queue, followed there by a fresh reading. Main thread.
    void perform(std::function<void()> work);
    // Applies a reading: the seek hold, publishing, and the artwork; with a ticket, only while it
    // is still wanted. Media queue only.
    void apply(NowPlayingInfo info, std::optional<AnswerGate::Ticket> ticket = std::nullopt);

    const NowPlayingInfo& info() const { return m_info; }
    // Shows info at once (an immediate play/pause display); the next reading replaces it. Main thread.
    void setInfo(const NowPlayingInfo& info);
    // A null image when there is none.
    const QImage& artwork() const { return m_artwork; }

    // Any thread. A reading follows the end of the hold, so the source's own position shows then.
    void setHeld(std::optional<SeekHold> hold);
    std::optional<SeekHold> held() const;

    platform::SerialQueue& queue() { return m_queue; }

    // bundle|title|artist|album; empty when there is no title.
    static QString trackKey(const NowPlayingInfo& info);

signals:
    void infoChanged();
    void artworkChanged();

private:
    void enqueueReading();
    void scheduleHoldEnd(const QDateTime& until);
    NowPlayingInfo read();
    void updateArtwork(const QString& key, const NowPlayingInfo& info);

    Sources m_sources;
    platform::SerialQueue& m_queue;
    // Made here on the main thread; called from the media queue (or, for the hold, any thread),
    // they run on the main thread while the service lives.
    std::function<void(NowPlayingInfo, std::optional<AnswerGate::Ticket>)> m_publish;
    std::function<void(QImage)> m_publishArtwork;
    std::function<void(QDateTime)> m_holdSet;
    std::unique_ptr<MprisWatcher> m_changes;
    QTimer m_holdEnd;
    int m_users = 0;
    NowPlayingInfo m_info;
    // The latest reading asked for; a command supersedes the readings begun before it.
    AnswerGate m_gate;
    QImage m_artwork;

    mutable std::mutex m_heldMutex;
    std::optional<SeekHold> m_held;

    // Coalescing: a reading waiting on the queue.
    std::atomic<bool> m_readQueued { false };

    // Media queue only.
    QString m_artworkKey;
    int m_artworkRetries = 0;
    bool m_artworkFound = false;
};
