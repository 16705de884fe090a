#include "media/MediaBridge.h"
#include "media/NowPlayingService.h"
#include "platform/Platform.h"
#include "platform/SerialQueue.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using testing::orvinta::homeDir;
using testing::orvinta::waitUntil;

namespace {

NowPlayingInfo reading(const QString& title, const QString& bundle = "com.spotify.client", bool playing = true)
{
    NowPlayingInfo info;
    info.title = title;
    info.artist = "Band";
    info.bundle = bundle;
    info.playing = playing;
    info.available = true;
    return info;
}

QImage picture()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    return image;
}

// Sources that count how often they are asked and answer what the test sets.
struct FakeSources {
    std::mutex mutex;
    NowPlayingInfo bridge;
    std::optional<NowPlayingInfo> snapshot;
    QImage bridgeImage;
    QImage addressImage;
    std::atomic<int> bridgeReads { 0 };
    std::atomic<int> snapshotReads { 0 };
    std::atomic<int> bridgeArtworkFetches { 0 };
    QStringList addresses;

    NowPlayingService::Sources sources()
    {
        NowPlayingService::Sources s;
        s.bridgeInfo = [this] {
            ++bridgeReads;
            std::lock_guard lock(mutex);
            return bridge;
        };
        s.playerSnapshot = [this] {
            ++snapshotReads;
            std::lock_guard lock(mutex);
            return snapshot;
        };
        s.bridgeArtwork = [this] {
            ++bridgeArtworkFetches;
            std::lock_guard lock(mutex);
            return bridgeImage;
        };
        s.addressArtwork = [this](const QString& address) {
            std::lock_guard lock(mutex);
            addresses << address;
            return addressImage;
        };
        return s;
    }
};

class NowPlayingServiceTest : public ::testing::Test {
protected:
    std::unique_ptr<NowPlayingService> makeService(int intervalMs = 2000)
    {
        return std::make_unique<NowPlayingService>(
            m_fake.sources(), QString("test.media.%1").arg(++s_queues), intervalMs);
    }

    // Applies a reading on the media queue and waits until it and its artwork are published.
    static void applyAndSettle(NowPlayingService& service, const NowPlayingInfo& info)
    {
        service.onQueue([&service, info] { service.apply(info); });
        settle(service);
    }

    static void settle(NowPlayingService& service)
    {
        service.queue().waitUntilIdle();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    FakeSources m_fake;
    static inline int s_queues = 0;
};

} // namespace

TEST_F(NowPlayingServiceTest, PollsWhileWatched)
{
    auto service = makeService(50);
    service->release();
    EXPECT_EQ(service->users(), 0) << "an unmatched release never goes below zero";

    service->retain();
    EXPECT_TRUE(service->isPolling());
    settle(*service);
    EXPECT_EQ(m_fake.bridgeReads, 1) << "the first watcher reads at once";
    service->retain();
    EXPECT_EQ(service->users(), 2);
    service->release();
    EXPECT_TRUE(service->isPolling());
    const int before = m_fake.bridgeReads;
    EXPECT_TRUE(waitUntil([&] { return m_fake.bridgeReads >= before + 2; }, 3000));
    service->release();
    EXPECT_FALSE(service->isPolling());
    EXPECT_EQ(service->users(), 0);
    settle(*service);
    const int stopped = m_fake.bridgeReads;
    QTest::qWait(200);
    EXPECT_EQ(m_fake.bridgeReads, stopped);
}

TEST_F(NowPlayingServiceTest, ChoosesTheBridgeOrAPlayer)
{
    struct Case {
        const char* name;
        NowPlayingInfo bridge;
        std::optional<NowPlayingInfo> snapshot;
        QString expectedTitle;
        bool snapshotAsked;
    };
    NowPlayingInfo fromSpotify = reading("Player song");
    fromSpotify.fromPlayer = true;
    const Case cases[] = {
        { "a titled app reading wins", reading("App song", "org.gnome.Rhythmbox3", false), fromSpotify, "App song",
            false },
        { "a playing browser tab wins", reading("Tab", "org.mozilla.firefox", true), fromSpotify, "Tab", false },
        { "a paused browser tab yields to a player", reading("Tab", "org.mozilla.firefox", false), fromSpotify,
            "Player song", true },
        { "a paused browser tab stays without a player", reading("Tab", "org.mozilla.firefox", false), std::nullopt,
            "Tab", true },
        { "no title asks the players", reading("", ""), fromSpotify, "Player song", true },
        { "nothing anywhere", NowPlayingInfo(), std::nullopt, "", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(m_fake.mutex);
            m_fake.bridge = c.bridge;
            m_fake.snapshot = c.snapshot;
        }
        m_fake.snapshotReads = 0;
        auto service = makeService();
        QSignalSpy published(service.get(), &NowPlayingService::infoChanged);
        service->refresh();
        settle(*service);
        EXPECT_EQ(published.count(), 1);
        EXPECT_EQ(service->info().title, c.expectedTitle);
        EXPECT_EQ(m_fake.snapshotReads > 0, c.snapshotAsked);
    }
}

TEST_F(NowPlayingServiceTest, SeekHoldCoversReadingsUntilItEnds)
{
    auto clock = std::make_shared<testing::orvinta::FakeClock>();
    platform::Platform::install<platform::Clock>(clock);
    auto service = makeService();
    const QDateTime seekTime = clock->now();
    service->setHeld(SeekHold { 95, seekTime, seekTime.addMSecs(2500) });

    NowPlayingInfo source = reading("Song");
    source.elapsed = 40;
    source.stamp = seekTime.addSecs(1);
    clock->advance(1000);
    applyAndSettle(*service, source);
    EXPECT_EQ(service->info().elapsed, 95);
    EXPECT_EQ(service->info().stamp, seekTime);
    EXPECT_TRUE(service->held().has_value());

    clock->advance(2000);
    applyAndSettle(*service, source);
    EXPECT_EQ(service->info().elapsed, 40);
    EXPECT_EQ(service->info().stamp, source.stamp);
    EXPECT_FALSE(service->held().has_value());
}

TEST_F(NowPlayingServiceTest, ArtworkIsRetriedFourTimesPerTrack)
{
    auto service = makeService();
    for (int i = 0; i < 8; ++i)
        applyAndSettle(*service, reading("Song"));
    EXPECT_EQ(m_fake.bridgeArtworkFetches, 5);
    EXPECT_TRUE(service->artwork().isNull());

    {
        std::lock_guard lock(m_fake.mutex);
        m_fake.bridgeImage = picture();
    }
    applyAndSettle(*service, reading("Next song"));
    EXPECT_EQ(m_fake.bridgeArtworkFetches, 6);
    EXPECT_FALSE(service->artwork().isNull());
    applyAndSettle(*service, reading("Next song"));
    EXPECT_EQ(m_fake.bridgeArtworkFetches, 6) << "a found cover is not fetched again";

    // A new track without a cover clears the old one.
    {
        std::lock_guard lock(m_fake.mutex);
        m_fake.bridgeImage = QImage();
    }
    applyAndSettle(*service, reading("Third song"));
    EXPECT_TRUE(service->artwork().isNull());

    // No track: no fetch, even with artist and album set.
    NowPlayingInfo untitled = reading("");
    untitled.album = "Album";
    EXPECT_TRUE(NowPlayingService::trackKey(untitled).isEmpty());
    const int fetches = m_fake.bridgeArtworkFetches;
    for (int i = 0; i < 3; ++i)
        applyAndSettle(*service, untitled);
    EXPECT_EQ(m_fake.bridgeArtworkFetches, fetches);
}

TEST_F(NowPlayingServiceTest, PlayerReadingsLoadTheirArtworkAddress)
{
    auto service = makeService();
    {
        std::lock_guard lock(m_fake.mutex);
        m_fake.addressImage = picture();
    }
    NowPlayingInfo player = reading("Song");
    player.fromPlayer = true;
    player.artworkURL = "https://covers.example/1.jpg";
    applyAndSettle(*service, player);
    EXPECT_FALSE(service->artwork().isNull());
    EXPECT_EQ(m_fake.addresses, QStringList { "https://covers.example/1.jpg" });
    EXPECT_EQ(m_fake.bridgeArtworkFetches, 0);

    player.title = "Other";
    player.artworkURL.clear();
    applyAndSettle(*service, player);
    EXPECT_TRUE(service->artwork().isNull());
    EXPECT_EQ(m_fake.addresses.size(), 1) << "no address, nothing loaded";
}

TEST_F(NowPlayingServiceTest, PerformRunsTheWorkThenReads)
{
    auto service = makeService();
    std::vector<QString> order;
    std::mutex mutex;
    {
        std::lock_guard lock(m_fake.mutex);
        m_fake.bridge = reading("After command");
    }
    service->perform([&] {
        std::lock_guard lock(mutex);
        order.push_back(QString("work, reads so far %1").arg(m_fake.bridgeReads.load()));
    });
    settle(*service);
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0], "work, reads so far 0");
    EXPECT_EQ(m_fake.bridgeReads, 1);
    EXPECT_EQ(service->info().title, "After command");

    // setInfo shows a value at once; the next reading replaces it.
    NowPlayingInfo shown = reading("After command");
    shown.playing = false;
    service->setInfo(shown);
    EXPECT_FALSE(service->info().playing);
    service->refresh();
    settle(*service);
    EXPECT_TRUE(service->info().playing);
}

// A helper that takes half a second per reading while ticks come every 50 ms: readings must not
// pile up behind it, and a command must not wait behind a backlog.
TEST_F(NowPlayingServiceTest, SlowReadingsDoNotPileUp)
{
    const QString log = homeDir() + "/runs.log";
    const QString script = homeDir() + "/slow-helper.sh";
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho \"$1\" >> '" + log.toUtf8()
            + "'\n[ \"$1\" = ov_info ] && sleep 0.5 && printf 'title=Song\\nbundle=com.spotify.client\\n'\n"
              "[ \"$1\" = ov_art ] && printf 'art=\\n'\nexit 0\n");
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    MediaBridge::setHelperPath(script);

    NowPlayingService service(NowPlayingService::Sources::standard(), "test.media.slow", 50);
    service.retain();
    int mostPending = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 2000) {
        mostPending = qMax(mostPending, service.queue().pending());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    std::atomic<bool> commandRan { false };
    QElapsedTimer commandTimer;
    commandTimer.start();
    service.perform([&] { commandRan = true; });
    EXPECT_TRUE(waitUntil([&] { return commandRan.load(); }, 3000));
    EXPECT_LT(commandTimer.elapsed(), 1500) << "the command waited behind a backlog";
    service.release();
    service.queue().waitUntilIdle();
    MediaBridge::setHelperPath({});

    QFile runs(log);
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    const int infoRuns = QString::fromUtf8(runs.readAll()).count("ov_info");
    EXPECT_LE(mostPending, 2);
    EXPECT_GE(infoRuns, 3);
    EXPECT_LE(infoRuns, 7);
    EXPECT_EQ(service.info().title, "Song");
}
