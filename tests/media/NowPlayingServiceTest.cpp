/*
 * Drives the now-playing service from its triggers to what it publishes. A first watcher, a
 * refresh, a player change, a command or the end of a seek hold puts a reading on the service's
 * serial queue; the reading picks the bridge or a player, and the result and its artwork are then
 * published. Most tests replace the sources with counting fakes, so they can tell how often
 * something was read as well as what came out. Because the work runs on another thread, tests
 * either settle the service or poll a counter before they check anything.
 */
#include "MediaTestSupport.h"
#include "media/MprisWatcher.h"
#include "media/NowPlayingService.h"
#include "platform/Platform.h"
#include "platform/SerialQueue.h"
#include "support/DBusSession.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeMprisPlayer.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using testing::orvinta::DBusSession;
using testing::orvinta::FakeMprisPlayer;
using testing::orvinta::waitUntil;

namespace {

// The album, stamp and artwork address stay at their defaults and the reading does not count as
// coming from a player. Two calls with the same title therefore describe the same track, which the
// artwork test relies on.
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
    // An image made from a size and a format has undefined pixels until it is filled.
    image.fill(Qt::green);
    return image;
}

// Sources that count how often they are asked and answer what the test sets.
struct FakeSources {
    // Guards the plain members, which the test thread sets while the service's queue reads them.
    // The counters are atomic instead, so tests can poll them without the lock.
    std::mutex mutex;
    NowPlayingInfo bridge;
    std::optional<NowPlayingInfo> snapshot;
    QImage bridgeImage;
    QImage addressImage;
    std::atomic<int> bridgeReads { 0 };
    std::atomic<int> snapshotReads { 0 };
    std::atomic<int> bridgeArtworkFetches { 0 };
    QStringList addresses;

    // The callbacks keep a pointer to this object, so it has to outlive the service that uses
    // them. In the tests it is a fixture member and the services are locals, which are destroyed
    // first. No change watcher is set here; the test that needs one adds it.
    NowPlayingService::Sources sources()
    {
        NowPlayingService::Sources s;
        s.bridgeInfo = [this] {
            // Counted before the answer is given, so a raised count means that a reading has
            // begun, not that it has been published. Tests that need the result settle the service
            // afterwards.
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
    std::unique_ptr<NowPlayingService> makeService()
    {
        // Gives each service a queue name of its own. The counter is static because the framework
        // builds a new fixture for each test, and a plain member would start again at 0.
        return std::make_unique<NowPlayingService>(m_fake.sources(), QString("test.media.%1").arg(++s_queues));
    }

    // Applies a reading on the media queue and waits until it and its artwork are published.
    static void applyAndSettle(NowPlayingService& service, const NowPlayingInfo& info)
    {
        // The reading is copied into the job but the service is only referenced, so the service
        // must stay alive until the job has run. Settling right after ensures that.
        service.queue().async([&service, info] { service.apply(info); });
        settle(service);
    }

    static void settle(NowPlayingService& service)
    {
        // The order matters: once the queue is idle, whatever it posted to this thread is waiting,
        // and the event passes can deliver it. Pumping events first would miss results posted
        // later.
        service.queue().waitUntilIdle();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    FakeSources m_fake;
    static inline int s_queues = 0;
};

} // namespace

TEST_F(NowPlayingServiceTest, ReadsForTheFirstWatcherOnly)
{
    auto service = makeService();
    // Had this taken the count to -1, the retain below would bring it to 0 and not be seen as the
    // first watcher.
    service->release();
    EXPECT_EQ(service->users(), 0) << "an unmatched release never goes below zero";

    service->retain();
    EXPECT_EQ(service->users(), 1);
    settle(*service);
    EXPECT_EQ(m_fake.bridgeReads, 1) << "the first watcher reads at once";
    service->retain();
    EXPECT_EQ(service->users(), 2);
    service->release();
    EXPECT_EQ(service->users(), 1);
    service->release();
    EXPECT_EQ(service->users(), 0);
    settle(*service);
    EXPECT_EQ(m_fake.bridgeReads, 1) << "later watchers and releases read nothing";
}

// Players on a private bus: the service reads when one comes, goes, changes what is shown or
// jumps, and at no other time.
TEST_F(NowPlayingServiceTest, ReadsWhenThePlayersChange)
{
    // Declared before the service so that it is destroyed after it, and the bus is still there
    // while the service and its watcher go away.
    DBusSession session;
    ASSERT_TRUE(session.isRunning());
    NowPlayingService::Sources sources = m_fake.sources();
    sources.changes = [] { return std::make_unique<MprisWatcher>(QDBusConnection::sessionBus()); };
    NowPlayingService service(sources, "test.media.watch");
    service.retain();
    ASSERT_TRUE(waitUntil([&] { return m_fake.bridgeReads == 1; }));

    // Quiet: other names on the bus and a player's unrelated property wake nothing.
    QDBusConnection other = session.connection("other-peer");
    ASSERT_TRUE(other.registerService("org.example.Unrelated"));
    // That nothing happens cannot be polled for, so the test gives a wrong reading a fixed time to
    // show up. The later waits of the same length do the same.
    QTest::qWait(300);
    EXPECT_EQ(m_fake.bridgeReads, 1);
    auto player = std::make_unique<FakeMprisPlayer>(session, "spotify");
    ASSERT_TRUE(player->isRegistered());
    ASSERT_TRUE(waitUntil([&] { return m_fake.bridgeReads == 2; })) << "a player that comes is read";
    // The count rises when the reading starts. Letting it finish keeps it from running into the
    // quiet check that follows.
    settle(service);
    player->announce({ { "Volume", 0.5 } });
    QTest::qWait(300);
    EXPECT_EQ(m_fake.bridgeReads, 2);

    // The entries share one player through a reference to its pointer, and the last one destroys
    // it. It has to stay last, since the others would then call through an empty pointer.
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        { "status", [&] { player->setPlaybackStatus("Playing"); } },
        { "track", [&] { player->setTrack("Song", "Band", "Album", 200000000); } },
        { "rate", [&] { player->setRate(2.0); } },
        { "seek", [&] { player->setPosition(30000000); } },
        { "leaves", [&] { player.reset(); } },
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        // Taken anew for each row, so every change must cause a reading of its own. Settling at
        // the end of the row lets that reading finish before the next row takes its count.
        const int before = m_fake.bridgeReads;
        c.change();
        EXPECT_TRUE(waitUntil([&] { return m_fake.bridgeReads == before + 1; }));
        settle(service);
    }

    // Nobody watching: changes go unheard.
    service.release();
    settle(service);
    const int released = m_fake.bridgeReads;
    // This player arrives and starts while there are no users, so two events that would otherwise
    // cause readings must leave the count alone.
    FakeMprisPlayer late(session, "rhythmbox");
    late.setPlaybackStatus("Playing");
    QTest::qWait(300);
    EXPECT_EQ(m_fake.bridgeReads, released);
    // Watching can start again after it has ended: this gives the immediate reading of a first
    // watcher, and the pause below shows that changes are heard again.
    service.retain();
    EXPECT_TRUE(waitUntil([&] { return m_fake.bridgeReads == released + 1; }));
    late.setPlaybackStatus("Paused");
    EXPECT_TRUE(waitUntil([&] { return m_fake.bridgeReads == released + 2; }));
    service.release();
}

TEST_F(NowPlayingServiceTest, ASeekHoldEndsWithAReading)
{
    auto service = makeService();
    service->retain();
    settle(*service);
    const QDateTime now = platform::Clock::currentTime();
    // A position of 95 seconds, set now and held for 200 ms. Nothing below asks for a reading, so
    // the second one can only come from the hold running out.
    service->setHeld(SeekHold { 95, now, now.addMSecs(200) });
    EXPECT_TRUE(waitUntil([&] { return m_fake.bridgeReads == 2; })) << "the source's position shows after the hold";
    service->release();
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
    // The same player answer is used in most rows, so the expected title alone tells which source
    // won.
    NowPlayingInfo fromSpotify = reading("Player song");
    fromSpotify.fromPlayer = true;
    // The players are asked only if the bridge has no title or shows a browser tab that is not
    // playing. A paused app still wins, because the playing state matters for browsers alone. If
    // no player answers, the bridge's reading is kept, even when it is empty.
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
            // The block releases the lock before the service is settled. The sources take the same
            // mutex on the queue, so waiting for the queue with the lock held would never end.
            std::lock_guard lock(m_fake.mutex);
            m_fake.bridge = c.bridge;
            m_fake.snapshot = c.snapshot;
        }
        m_fake.snapshotReads = 0;
        // A new service for each row, so that no reading or artwork carries over from the row
        // before. The fakes are shared, which is why their snapshot count is reset.
        auto service = makeService();
        QSignalSpy published(service.get(), &NowPlayingService::infoChanged);
        // An explicit refresh reads even though nobody has retained the service.
        service->refresh();
        settle(*service);
        // One reading is published once, also in the row where nothing is playing anywhere.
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
    // The hold lasts until 2500 ms after the seek. The first reading is applied at 1000 ms and is
    // covered; the second comes at 1000 + 2000 = 3000 ms and is shown as it is.
    service->setHeld(SeekHold { 95, seekTime, seekTime.addMSecs(2500) });

    NowPlayingInfo source = reading("Song");
    source.elapsed = 40;
    source.stamp = seekTime.addSecs(1);
    clock->advance(1000);
    applyAndSettle(*service, source);
    EXPECT_EQ(service->info().elapsed, 95);
    // Position and stamp are replaced together. The held 95 with the reading's stamp, one second
    // later, would describe a different position.
    EXPECT_EQ(service->info().stamp, seekTime);
    EXPECT_TRUE(service->held().has_value());

    clock->advance(2000);
    applyAndSettle(*service, source);
    EXPECT_EQ(service->info().elapsed, 40);
    EXPECT_EQ(service->info().stamp, source.stamp);
    // The reading that finds the hold expired also removes it, so it cannot cover a later one.
    EXPECT_FALSE(service->held().has_value());
}

TEST_F(NowPlayingServiceTest, ArtworkIsRetriedFourTimesPerTrack)
{
    auto service = makeService();
    for (int i = 0; i < 8; ++i)
        applyAndSettle(*service, reading("Song"));
    // Eight readings of one track without a cover give the first fetch and four retries, 1 + 4 =
    // 5; the last three readings fetch nothing.
    EXPECT_EQ(m_fake.bridgeArtworkFetches, 5);
    EXPECT_TRUE(service->artwork().isNull());

    {
        std::lock_guard lock(m_fake.mutex);
        m_fake.bridgeImage = picture();
    }
    // A different title is a new track, so fetching starts over although the previous track had
    // used up its tries.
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
    // The empty key is what marks a reading as having no track. Without that, the artist and album
    // here would pass for a track and set off fetches.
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
    // Together with the address this sends the artwork through the address loader; the bridge's
    // own artwork may belong to something else and is not asked.
    player.fromPlayer = true;
    player.artworkURL = "https://covers.example/1.jpg";
    applyAndSettle(*service, player);
    EXPECT_FALSE(service->artwork().isNull());
    EXPECT_EQ(m_fake.addresses, QStringList { "https://covers.example/1.jpg" });
    EXPECT_EQ(m_fake.bridgeArtworkFetches, 0);

    // The title has to change as well: for the same track the cover already found would stay.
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
    // The work runs on the queue, so it notes how many readings had begun by then. Zero proves
    // that the reading comes after the command and can show its effect.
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
    // The bridge still says playing, so the shown value and the next reading differ in just this
    // field.
    shown.playing = false;
    service->setInfo(shown);
    EXPECT_FALSE(service->info().playing);
    service->refresh();
    settle(*service);
    EXPECT_TRUE(service->info().playing);
}

// A reading that takes long while changes keep coming: readings must not pile up behind it, and
// a command waits behind at most the one that runs and one more.
TEST_F(NowPlayingServiceTest, SlowReadingsDoNotPileUp)
{
    std::mutex gate;
    // Held by the test from the start, so the first reading blocks inside its source and keeps the
    // queue busy until the unlock below.
    std::unique_lock closed(gate);
    std::atomic<int> reads { 0 };
    NowPlayingService::Sources sources = m_fake.sources();
    sources.bridgeInfo = [&] {
        // Must come before the lock, or the test could not see that the first reading has begun
        // and is stuck.
        ++reads;
        std::lock_guard wait(gate);
        return reading("Song");
    };
    NowPlayingService service(sources, "test.media.slow");
    service.retain();
    ASSERT_TRUE(waitUntil([&] { return reads == 1; }));
    // While one reading is waiting, further requests merge into it: fifty calls add a single job
    // to the one that is running.
    for (int i = 0; i < 50; ++i)
        service.refresh();
    EXPECT_EQ(service.queue().pending(), 2) << "the reading that runs and one more";
    std::atomic<bool> commandRan { false };
    service.perform([&] { commandRan = true; });
    // The command itself is the third job. Its own reading is queued only after it has run, which
    // makes three readings in the end, not two.
    EXPECT_EQ(service.queue().pending(), 3);

    closed.unlock();
    ASSERT_TRUE(waitUntil([&] { return commandRan.load(); }));
    service.queue().waitUntilIdle();
    EXPECT_EQ(reads, 3) << "the one that ran, one for the burst, one after the command";
    service.release();
    settle(service);
    EXPECT_EQ(service.info().title, "Song");
}

// A player whose process was stopped for a while and then continued announces nothing: the
// reading taken while it hung found nothing playing, and the player is asked again until it
// answers, so the track shows again as soon as it does. The real helper reads the bus.
TEST_F(NowPlayingServiceTest, APlayerThatHungIsReadAgainOnceItAnswers)
{
    DBusSession session;
    ASSERT_TRUE(session.isRunning());
    media_test::PlayerProcess player("stalls", "Song");
    ASSERT_TRUE(player.ready());

    // The standard sources replace the fakes here, so the fixture's counters say nothing in this
    // test and only the published record is checked.
    NowPlayingService service(NowPlayingService::Sources::standard(), "test.media.hung");
    service.retain();
    // Both are needed: the title alone could also match a track that is shown as paused.
    auto plays = [&] { return service.info().title == "Song" && service.info().playing; };
    ASSERT_TRUE(waitUntil(plays, 15000));

    ASSERT_TRUE(player.stop());
    // Something else happens meanwhile (the home tab opens, another player changes): a reading.
    service.refresh();
    ASSERT_TRUE(waitUntil([&] { return service.info().title.isEmpty(); }, 15000)) << "the stopped player answered";
    ASSERT_TRUE(player.resume());
    // No refresh is requested after the player continues. The track can come back only through the
    // service's own repeated asking, which is why the time limit is generous.
    EXPECT_TRUE(waitUntil(plays, 20000)) << "still \"" << service.info().title.toStdString() << "\"";

    service.release();
}
