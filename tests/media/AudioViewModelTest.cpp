/*
 * Tests how AudioViewModel turns readings of the playing track into card text and routes button
 * presses either to a music player or to the media bridge. Most tests use a fixture in which
 * FakePlayers logs each command, the service reads a canned NowPlayingInfo and the clock stands
 * still. The usual path is show() to set the reading, a press on the model, a check of what
 * appears at once, then drain() and a check of the log and the fresh reading. The last two tests
 * run a real player process on a private bus and stop it to see how silence is reported.
 */
#include "MediaTestSupport.h"
#include "media/AudioViewModel.h"
#include "media/NowPlayingService.h"
#include "platform/Platform.h"
#include "platform/SerialQueue.h"
#include "support/DBusSession.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"

#include <gtest/gtest.h>
#include <mutex>

using MusicLauncher::Skip;
using testing::orvinta::waitUntil;

namespace {

// Builds an available reading 10 s into a 200 s track. An empty title also empties the artist, so
// an untitled reading leaves just the app name for the second line.
NowPlayingInfo reading(const QString& title, const QString& bundle, bool playing)
{
    NowPlayingInfo info;
    info.title = title;
    info.artist = title.isEmpty() ? QString() : "Artist";
    info.bundle = bundle;
    info.playing = playing;
    info.available = true;
    info.duration = 200;
    info.elapsed = 10;
    info.rate = playing ? 1 : 0;
    return info;
}

const QString kSpotify = "com.spotify.client";
const QString kFirefox = "org.mozilla.firefox";

// Stands in for the players and the media bridge, and records what the card asked of them.
struct FakePlayers {
    // Guards the call log here, and in the fixture also the reading and the artwork, because the
    // service's queue reads them while the test thread changes them.
    std::mutex mutex;
    QStringList calls;
    std::optional<MusicLauncher::Player> preferred = MusicLauncher::Player { "Spotify", kSpotify, {}, {}, {} };
    MusicLauncher::Outcome outcome { MusicLauncher::Player { "Spotify", kSpotify, {}, {}, {} }, false };
    bool running = true;
    // What skip and seek return. False means the player did not take the command, which makes the
    // model try the bridge where that is allowed.
    bool handles = true;
    NowPlayingInfo afterStart;

    void log(const QString& call)
    {
        std::lock_guard lock(mutex);
        calls << call;
    }
    // Empties the log as it returns it, so each case in a loop sees just its own commands.
    QStringList taken()
    {
        std::lock_guard lock(mutex);
        return std::exchange(calls, {});
    }

    // The lambdas keep a pointer to this object, so it must outlive the model that gets them.
    AudioViewModel::Controls controls()
    {
        AudioViewModel::Controls c;
        c.preferred = [this] { return preferred; };
        c.startPlayback = [this] {
            log("start");
            return outcome;
        };
        c.anyRunning = [this] { return running; };
        c.skip = [this](Skip s) {
            log(s == Skip::next ? "skip:next" : "skip:previous");
            return handles;
        };
        c.seek = [this](double seconds) {
            log("seek:" + QString::number(seconds));
            return handles;
        };
        c.pause = [this](const QString& bundle) { log("pause:" + bundle); };
        c.resume = [this](const QString& bundle) { log("resume:" + bundle); };
        // Flattens the command and its environment into one string, for example "bridge:ov_seek
        // OV_SEEK=62.5". QMap iterates in key order, so the text is the same on each run.
        c.bridge = [this](const QString& command, const QMap<QString, QString>& env) {
            QString call = "bridge:" + command;
            for (auto it = env.begin(); it != env.end(); ++it)
                call += " " + it.key() + "=" + it.value();
            log(call);
        };
        // The reading taken after a start attempt. It is separate from the fixture's reported
        // value, so a test can tell which of the two reached the service.
        c.bridgeInfo = [this] { return afterStart; };
        // No pause between starting a player and reading it again, which keeps the tests fast.
        c.settle = [] {};
        return c;
    }
};

class AudioViewModelTest : public ::testing::Test {
protected:
    AudioViewModelTest()
    {
        // The fake clock goes in before the service and the model are created, so both see the
        // fake time from the start.
        platform::Platform::install<platform::Clock>(clock);
        NowPlayingService::Sources sources;
        sources.bridgeInfo = [this] {
            std::lock_guard lock(players.mutex);
            return reported;
        };
        sources.bridgeArtwork = [this] {
            std::lock_guard lock(players.mutex);
            return art;
        };
        service = std::make_unique<NowPlayingService>(sources, "test.audio");
        model = std::make_unique<AudioViewModel>(*service, players.controls());
    }
    ~AudioViewModelTest() override
    {
        // The model holds a reference to the service, so it goes first. The clock is taken out
        // last, when neither of them can ask for the time any more.
        model.reset();
        service.reset();
        platform::Platform::install<platform::Clock>(nullptr);
    }

    // Sets both the service's present state and what its source will report next. With just the
    // first, the next refresh would replace the shown info with an older reading. The lock is
    // released before the service is called.
    void show(const NowPlayingInfo& info)
    {
        {
            std::lock_guard lock(players.mutex);
            reported = info;
        }
        service->setInfo(info);
    }
    // Lets queued commands and their fresh readings land.
    void drain()
    {
        // Commands run on the service's queue, but their results come back through the event loop.
        // Hence two steps: wait for the queue, then run the loop for the full 50 ms, since the
        // condition never becomes true.
        service->queue().waitUntilIdle();
        waitUntil([] { return false; }, 50);
    }

    std::shared_ptr<testing::orvinta::FakeClock> clock = std::make_shared<testing::orvinta::FakeClock>();
    FakePlayers players;
    NowPlayingInfo reported;
    QImage art;
    std::unique_ptr<NowPlayingService> service;
    std::unique_ptr<AudioViewModel> model;
};

} // namespace

TEST_F(AudioViewModelTest, WhatTheCardShows)
{
    NowPlayingInfo unavailable;
    NowPlayingInfo pausedTab = reading("Video", kFirefox, false);
    NowPlayingInfo untitled = reading("", kSpotify, true);
    NowPlayingInfo song = reading("Song", kSpotify, true);
    NowPlayingInfo pausedSong = reading("Song", kSpotify, false);
    struct Case {
        const char* name;
        NowPlayingInfo info;
        QString headline;
        std::optional<QString> second;
        bool progress;
    };
    // A title is what brings up the artist and the progress bar. Without one the headline depends
    // on the state: playing gives "Playing" with just the app name, and a reading that is not
    // available gets its own text. A paused browser tab counts as nothing playing even though it
    // has a title, while a paused song in a player stays on the card.
    const Case cases[] = {
        { "nothing reported", unavailable, "Media controls unavailable", std::nullopt, false },
        { "paused browser tab", pausedTab, "Not Playing", std::nullopt, false },
        { "untitled but playing", untitled, "Playing", QString("Spotify"), false },
        { "a song", song, "Song", QString("Artist \u00b7 Spotify"), true },
        { "a paused song", pausedSong, "Song", QString("Artist \u00b7 Spotify"), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.info);
        EXPECT_EQ(model->headline(), c.headline);
        const auto second = model->secondLine();
        EXPECT_EQ(second.has_value(), c.second.has_value());
        if (second && c.second) {
            EXPECT_EQ(second->text, *c.second);
            EXPECT_FALSE(second->isNote);
        }
        EXPECT_EQ(model->showsProgress(), c.progress);
    }

    // Without artwork: the placeholder and a faint white tint.
    EXPECT_NEAR(model->tint().alphaF(), 0.15, 0.001);
    EXPECT_TRUE(model->cover().isNull());

    // The tint comes from the artwork; so does the cover, unless a browser tab is paused.
    art = QImage(4, 4, QImage::Format_RGB32);
    art.fill(Qt::red);
    show(song);
    // The artwork is picked up by a refresh, so showing the song is not enough to change the cover
    // or the tint.
    service->refresh();
    drain();
    EXPECT_FALSE(model->cover().isNull());
    EXPECT_EQ(model->tint(), QColor(Qt::red));
    show(pausedTab);
    EXPECT_TRUE(model->cover().isNull());
    EXPECT_EQ(model->tint(), QColor(Qt::red));
}

TEST_F(AudioViewModelTest, PlayPauseShowsAtOnceAndGoesToTheRightPlace)
{
    struct Case {
        const char* name;
        bool fromPlayer;
        bool playing;
        QString expected;
    };
    // The reading's fromPlayer flag picks the route. A player gets an explicit pause or resume
    // with its bundle, chosen by the state before the press. The bridge gets the same toggle
    // command in both states.
    const Case cases[] = {
        { "player playing", true, true, "pause:" + kSpotify },
        { "player paused", true, false, "resume:" + kSpotify },
        { "bridge playing", false, true, "bridge:ov_toggle" },
        { "bridge paused", false, false, "bridge:ov_toggle" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NowPlayingInfo info = reading("Song", kSpotify, c.playing);
        info.fromPlayer = c.fromPlayer;
        show(info);
        model->togglePlayPause();
        // The reported value still has the old state, so this flip can come from the press alone.
        EXPECT_EQ(service->info().playing, !c.playing);
        drain();
        EXPECT_EQ(players.taken(), QStringList { c.expected });
        // The fresh reading after the command replaces the optimistic one.
        EXPECT_EQ(service->info().playing, c.playing);
        EXPECT_EQ(model->note(), "");
    }
}

TEST_F(AudioViewModelTest, PlayWithNothingToResumeStartsAPlayer)
{
    const MusicLauncher::Player spotify { "Spotify", kSpotify, {}, {}, {} };
    struct Case {
        const char* name;
        bool hasPlayer;
        bool empty;
        bool playsAfter;
        QString starting;
        QString after;
        QStringList silent = {};
    };
    // The note is chosen from the reading after the start. Something playing clears it, even when
    // the player was said to be empty. Otherwise a silent player is named, then an empty queue,
    // and with none of these no music app was found. An unknown player is named from its bus name:
    // "org.mpris.MediaPlayer2.vlc.instance_42" becomes "vlc", without the prefix and the instance
    // part.
    const Case cases[] = {
        { "no player at all", false, false, false, "Starting music\u2026",
            "No music app found. Install Spotify or Rhythmbox." },
        // A player the table does not know, stuck a moment ago, answers again by now.
        { "no known player, but one plays", false, false, true, "Starting music\u2026", "" },
        { "player with nothing queued", true, true, false, "Starting Spotify\u2026",
            "Spotify has nothing to play. Add some music." },
        { "empty but something plays after all", true, true, true, "Starting Spotify\u2026", "" },
        { "started", true, false, true, "Starting Spotify\u2026", "" },
        { "the player hangs", true, false, false, "Starting Spotify\u2026", "Spotify is not responding.",
            { "org.mpris.MediaPlayer2.spotify" } },
        { "an unknown player hangs", false, false, false, "Starting music\u2026", "vlc is not responding.",
            { "org.mpris.MediaPlayer2.vlc.instance_42" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players.preferred = c.hasPlayer ? std::optional(spotify) : std::nullopt;
        // The second field tells that the player was started but had nothing to play.
        players.outcome = { players.preferred, c.empty };
        players.afterStart = reading(c.playsAfter ? "Started" : "", kSpotify, c.playsAfter);
        players.afterStart.silentPlayers = c.silent;
        show(reading("Video", kFirefox, false)); // a paused tab is not resumed
        model->togglePlayPause();
        EXPECT_EQ(model->note(), c.starting);
        EXPECT_EQ(model->secondLine()->text, c.starting);
        EXPECT_TRUE(model->secondLine()->isNote);
        drain();
        EXPECT_EQ(players.taken(), QStringList { "start" });
        EXPECT_EQ(model->note(), c.after);
        // The fixture's own source still reports the paused tab, so a playing state here must come
        // from the reading taken after the start.
        EXPECT_EQ(service->info().playing, c.playsAfter);
    }
    // A failure note stays until the next ordinary press clears it.
    players.preferred = std::nullopt;
    players.outcome = { std::nullopt, false };
    players.afterStart = reading("", "", false);
    show(reading("", "", false));
    model->togglePlayPause();
    drain();
    EXPECT_EQ(model->note(), "No music app found. Install Spotify or Rhythmbox.");
    // A new reading alone does not remove the note. It takes the press below, which finds a
    // playing song and so goes the ordinary way.
    show(reading("Song", kSpotify, true));
    EXPECT_EQ(model->note(), "No music app found. Install Spotify or Rhythmbox.");
    model->togglePlayPause();
    EXPECT_EQ(model->note(), "");
}

TEST_F(AudioViewModelTest, SkipRouting)
{
    struct Case {
        const char* name;
        QString bundle;
        bool playing;
        bool running;
        bool handles;
        QStringList expected;
    };
    // Players are tried first if one is running, and the bridge is the fallback. A playing browser
    // tab goes straight to the bridge, since a skip sent to a player would reach the wrong app;
    // once paused, the tab no longer blocks the players. The two com.apple bundles are previews
    // and never reach the bridge, so with no player running the press does nothing.
    const Case cases[] = {
        { "player handles it", kSpotify, true, true, true, { "skip:next" } },
        { "player fails: bridge", kSpotify, true, true, false, { "skip:next", "bridge:ov_next" } },
        { "no player running: bridge", kSpotify, true, false, true, { "bridge:ov_next" } },
        { "playing tab skips the players", kFirefox, true, true, true, { "bridge:ov_next" } },
        { "paused tab may use the players", kFirefox, false, true, true, { "skip:next" } },
        { "preview, nothing running: nothing", "com.apple.QuickLookUIService", true, false, true, {} },
        { "preview, player fails: no bridge", "com.apple.finder", true, true, false, { "skip:next" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players.running = c.running;
        players.handles = c.handles;
        show(reading("Song", c.bundle, c.playing));
        model->skip(Skip::next);
        drain();
        EXPECT_EQ(players.taken(), c.expected);
    }
    // The other direction with no player running, to show that the bridge has a separate command
    // for it.
    players.running = false;
    show(reading("Song", kSpotify, true));
    model->skip(Skip::previous);
    drain();
    EXPECT_EQ(players.taken(), QStringList { "bridge:ov_prev" });
}

TEST_F(AudioViewModelTest, SeekShowsAndHoldsTheNewPosition)
{
    struct Case {
        const char* name;
        QString bundle;
        bool running;
        bool handles;
        QStringList expected;
    };
    // Same routing as for skip: the player first, the bridge if it fails or none is running, and
    // the bridge directly for a playing tab.
    const Case cases[] = {
        { "player seeks", kSpotify, true, true, { "seek:62.5" } },
        { "player fails", kSpotify, true, false, { "seek:62.5", "bridge:ov_seek OV_SEEK=62.5" } },
        { "no player", kSpotify, false, true, { "bridge:ov_seek OV_SEEK=62.5" } },
        { "playing tab", kFirefox, true, true, { "bridge:ov_seek OV_SEEK=62.5" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players.running = c.running;
        players.handles = c.handles;
        show(reading("Song", c.bundle, true));
        model->seek(62.5);
        // Checked before drain(), so the new position shows without waiting for the command. The
        // stamp moves with it, because the position is carried on from the stamp and an old one
        // would add time from before the seek.
        EXPECT_EQ(service->info().elapsed, 62.5);
        EXPECT_EQ(service->info().stamp, clock->now());
        ASSERT_TRUE(service->held().has_value());
        // The hold lasts 2.5 s. The fake clock does not move during the test, so the hold cannot
        // run out while the queue drains.
        EXPECT_EQ(service->held()->until, clock->now().addMSecs(2500));
        drain();
        EXPECT_EQ(players.taken(), c.expected);
        // The fresh reading still reports 10 s, but the hold keeps the sought position.
        EXPECT_EQ(service->info().elapsed, 62.5);
        // The track plays at rate 1, so 2 s after the seek it stands at 62.5 + 2 = 64.5.
        EXPECT_DOUBLE_EQ(model->position(clock->now().addSecs(2)), 64.5);
    }
    // A position that is not a number is dropped before it reaches a player or the bridge.
    model->seek(std::numeric_limits<double>::quiet_NaN());
    drain();
    EXPECT_TRUE(players.taken().isEmpty());
}

TEST_F(AudioViewModelTest, PassesOnTheServicesChanges)
{
    int changes = 0;
    QObject::connect(model.get(), &AudioViewModel::changed, [&] { ++changes; });
    show(reading("Song", kSpotify, true));
    // The signal does not fire inside show(). It arrives once through the event loop, so code that
    // changes the service cannot count on an immediate update.
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(waitUntil([&] { return changes == 1; }));

    model->start();
    EXPECT_EQ(service->users(), 1);
    model->stop();
    // A second stop must not count down again, or it would end the watch of another user of the
    // same service.
    model->stop();
    EXPECT_EQ(service->users(), 0);
}

// Play pressed while the only player hangs (its process stopped): the card says the player does
// not answer rather than that there is none, and the note goes once the player answers again and
// its track shows. The real helper reads a player in a process of its own on a private bus.
TEST(AudioViewModelHungPlayer, SaysThePlayerDoesNotAnswerUntilItDoes)
{
    // The private bus comes first, so the player and the service created below connect to it.
    // Being declared first, it is also destroyed last.
    testing::orvinta::DBusSession session;
    ASSERT_TRUE(session.isRunning());
    media_test::PlayerProcess player("stalls", "Song");
    ASSERT_TRUE(player.ready());

    NowPlayingService service(NowPlayingService::Sources::standard(), "test.audio.hung");
    AudioViewModel::Controls controls = AudioViewModel::Controls::standard();
    // Neither known player is installed here.
    controls.preferred = [] { return std::nullopt; };
    controls.startPlayback = [] { return MusicLauncher::Outcome {}; };
    AudioViewModel model(service, controls);
    model.start();
    auto plays = [&] { return service.info().title == "Song" && service.info().playing; };
    ASSERT_TRUE(waitUntil(plays, 15000));

    ASSERT_TRUE(player.stop());
    service.refresh();
    // The press has to wait for this. While the old track is still shown as playing, the button
    // would pause it instead of trying to start something.
    ASSERT_TRUE(waitUntil([&] { return service.info().title.isEmpty(); }, 15000)) << "the stopped player answered";
    model.togglePlayPause();
    EXPECT_EQ(model.note(), "Starting music\u2026");
    // The starting note is replaced only after a fresh reading, which has to wait for the stopped
    // process, so the limit is long.
    ASSERT_TRUE(waitUntil([&] { return model.note() != "Starting music\u2026"; }, 20000));
    EXPECT_EQ(model.note(), "stalls is not responding.");

    ASSERT_TRUE(player.resume());
    // Nothing is pressed after the player resumes. The service's own readings have to bring the
    // track back and clear the note.
    EXPECT_TRUE(waitUntil([&] { return plays() && model.note().isEmpty(); }, 20000))
        << "title \"" << service.info().title.toStdString() << "\", note \"" << model.note().toStdString() << "\"";
    ASSERT_TRUE(model.secondLine().has_value());
    EXPECT_FALSE(model.secondLine()->isNote);
    model.stop();
}

// Pause pressed on a player whose process is stopped: the time stays where the track stood
// rather than jumping back to the last reading's, and the first command that goes unanswered says
// so; the note goes once the player answers again.
TEST(AudioViewModelHungPlayer, TheFirstUnansweredCommandSaysSo)
{
    testing::orvinta::DBusSession session;
    ASSERT_TRUE(session.isRunning());
    media_test::PlayerProcess player("mpv", "Song");
    ASSERT_TRUE(player.ready());

    NowPlayingService service(NowPlayingService::Sources::standard(), "test.audio.unanswered");
    AudioViewModel model(service, AudioViewModel::Controls::standard());
    model.start();
    ASSERT_TRUE(waitUntil([&] { return service.info().title == "Song" && service.info().playing; }, 15000));
    // The player announces no position while it plays: the card carries it on from the reading.
    ASSERT_TRUE(waitUntil([&] { return model.position(QDateTime::currentDateTimeUtc()) >= 1.0; }, 5000));

    ASSERT_TRUE(player.stop());
    // Taken before the press, as the lowest position that may show afterwards.
    const double before = model.position(QDateTime::currentDateTimeUtc());
    model.togglePlayPause();
    // The pause shows at once although the player cannot have obeyed. The note is still empty here
    // because the command has not yet run out of time.
    EXPECT_FALSE(model.info().playing);
    EXPECT_GE(model.position(QDateTime::currentDateTimeUtc()), before);
    EXPECT_EQ(model.headline(), "Song");
    EXPECT_TRUE(model.note().isEmpty());

    ASSERT_TRUE(waitUntil([&] { return !model.note().isEmpty(); }, 20000)) << "the command went unanswered unsaid";
    EXPECT_EQ(model.note(), "mpv is not responding.");
    ASSERT_TRUE(model.secondLine().has_value());
    EXPECT_TRUE(model.secondLine()->isNote);

    ASSERT_TRUE(player.resume());
    // Whether the track then plays or is paused is left open; the title and the cleared note are
    // what count.
    EXPECT_TRUE(waitUntil([&] { return service.info().title == "Song" && model.note().isEmpty(); }, 20000))
        << "note \"" << model.note().toStdString() << "\"";
    model.stop();
}
