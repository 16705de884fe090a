#pragma once

#include "media/NowPlayingInfo.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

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

// The one shared poller of now-playing information. While anyone watches (retain/release) it
// reads every 2 s on the media queue and publishes the reading and the track's artwork on the
// main thread. Transport commands go through perform() on the same queue, so commands and
// readings never overlap.
class NowPlayingService : public QObject {
    Q_OBJECT
public:
    // Where readings and covers come from; standard() is the media bridge and the players.
    struct Sources {
        std::function<NowPlayingInfo()> bridgeInfo;
        std::function<std::optional<NowPlayingInfo>()> playerSnapshot;
        std::function<QImage()> bridgeArtwork;
        std::function<QImage(const QString& address)> addressArtwork;
        static Sources standard();
    };

    explicit NowPlayingService(Sources sources = Sources::standard(), const QString& queueName = "orvinta.media",
        int intervalMs = 2000, QObject* parent = nullptr);
    ~NowPlayingService() override;
    static NowPlayingService& shared();

    // Watchers: polling runs while at least one holds the service. Main thread.
    void retain();
    void release();
    int users() const { return m_users; }
    bool isPolling() const { return m_timer.isActive(); }

    // Queues one reading, unless one is already waiting to run.
    void refresh();
    // Queues work on the media queue, followed there by a fresh reading.
    void perform(std::function<void()> work);
    // Queues work on the media queue, nothing more.
    void onQueue(std::function<void()> work);
    // Applies a reading: the seek hold, publishing, and the artwork. Media queue only.
    void apply(NowPlayingInfo info);

    const NowPlayingInfo& info() const { return m_info; }
    // Shows info at once (an immediate play/pause display); the next reading replaces it. Main thread.
    void setInfo(const NowPlayingInfo& info);
    // A null image when there is none.
    const QImage& artwork() const { return m_artwork; }

    // Any thread.
    void setHeld(std::optional<SeekHold> hold);
    std::optional<SeekHold> held() const;

    platform::SerialQueue& queue() { return m_queue; }

    // bundle|title|artist|album; empty when there is no title.
    static QString trackKey(const NowPlayingInfo& info);

signals:
    void infoChanged();
    void artworkChanged();

private:
    void tick();
    void enqueueReading();
    NowPlayingInfo read();
    void updateArtwork(const QString& key, const NowPlayingInfo& info);

    Sources m_sources;
    platform::SerialQueue& m_queue;
    QTimer m_timer;
    int m_users = 0;
    NowPlayingInfo m_info;
    QImage m_artwork;

    mutable std::mutex m_heldMutex;
    std::optional<SeekHold> m_held;

    // Coalescing: a reading waiting on the queue, and one running there.
    std::atomic<bool> m_readQueued { false };
    std::atomic<bool> m_reading { false };

    // Media queue only.
    QString m_artworkKey;
    int m_artworkRetries = 0;
    bool m_artworkFound = false;
};
