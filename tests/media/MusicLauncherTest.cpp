/*
 * Checks how MusicLauncher reads, controls and starts music players, using fake ones on a private
 * session bus. Spotify comes before Rhythmbox whenever both can serve, whatever order they joined
 * in. When a player refuses, skip() and seek() report false, while startPlayback() itself turns to
 * MediaBridge. PATH and XDG_DATA_DIRS are narrowed for each test, since programs installed on the
 * machine could otherwise count as players to launch. Calls that reach a fake run on another
 * thread, so this one stays free to answer.
 */
#include "MediaTestSupport.h"
#include "media/MediaBridge.h"
#include "media/MusicLauncher.h"
#include "support/DBusSession.h"
#include "support/fakes/FakeMprisPlayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using media_test::offMain;
using testing::orvinta::DBusSession;
using testing::orvinta::FakeMprisPlayer;
using testing::orvinta::homeDir;

namespace {

class MusicLauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_session.isRunning());
        // Only programs the test puts here can be found or launched.
        QDir().mkpath(homeDir() + "/bin");
        // The environment belongs to the whole process, so the old value is kept for TearDown()
        // before it is replaced.
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(homeDir() + "/bin"));
        m_dataDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(homeDir() + "/no-system-data"));
    }
    void TearDown() override
    {
        qputenv("PATH", m_path);
        qputenv("XDG_DATA_DIRS", m_dataDirs);
        MediaBridge::setHelperPath({});
    }

    // With PATH narrowed, a script finds no external tools, so the bodies keep to what the shell
    // has built in, such as echo.
    static void writeScript(const QString& path, const QByteArray& body)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    DBusSession m_session;
    QByteArray m_path;
    QByteArray m_dataDirs;
};

} // namespace

TEST_F(MusicLauncherTest, SnapshotReadsTheFirstPlayerWithATrack)
{
    // With no player the result has no value, unlike MediaBridge::info(), which answers with an
    // empty title.
    EXPECT_FALSE(offMain([] { return MusicLauncher::snapshot(); }).has_value());

    FakeMprisPlayer spotify(m_session, "spotify");
    FakeMprisPlayer rhythmbox(m_session, "rhythmbox");
    spotify.setTrack("Song\twith tab", "Band", "Record", 215500000, "https://i.scdn.co/image/abc");
    spotify.setPlaybackStatus("Playing");
    spotify.setPosition(12250000);
    rhythmbox.setTrack("Other", "Someone", "", 100000000, "file:///covers/other.png");
    rhythmbox.setPlaybackStatus("Paused");
    rhythmbox.setPosition(3000000);

    std::optional<NowPlayingInfo> info = offMain([] { return MusicLauncher::snapshot(); });
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title, "Song with tab");
    EXPECT_EQ(info->artist, "Band");
    EXPECT_EQ(info->album, "Record");
    EXPECT_DOUBLE_EQ(info->duration, 215.5);
    EXPECT_DOUBLE_EQ(info->elapsed, 12.25);
    EXPECT_TRUE(info->playing);
    EXPECT_EQ(info->rate, 1);
    EXPECT_EQ(info->bundle, "com.spotify.client");
    EXPECT_EQ(info->artworkURL, "https://i.scdn.co/image/abc");
    EXPECT_TRUE(info->fromPlayer);

    // A stopped or artist-less Spotify gives way to the next player.
    for (const bool stopped : { true, false }) {
        SCOPED_TRACE(stopped ? "stopped" : "no artist");
        if (stopped) {
            spotify.setPlaybackStatus("Stopped");
        } else {
            // Playing is set again first, so that the missing artist is the only reason left to
            // pass spotify over.
            spotify.setPlaybackStatus("Playing");
            spotify.setTrack("Ad", "", "", 30000000);
        }
        info = offMain([] { return MusicLauncher::snapshot(); });
        ASSERT_TRUE(info);
        EXPECT_EQ(info->title, "Other");
        EXPECT_EQ(info->bundle, "org.gnome.Rhythmbox3");
        EXPECT_DOUBLE_EQ(info->duration, 100);
        EXPECT_FALSE(info->playing);
        EXPECT_EQ(info->rate, 0);
    }
}

TEST_F(MusicLauncherTest, SkipAndSeekActOnTheFirstRunningPlayerAndReportFailure)
{
    EXPECT_FALSE(offMain([] { return MusicLauncher::skip(MusicLauncher::Skip::next); }));
    EXPECT_FALSE(offMain([] { return MusicLauncher::seek(10); }));
    EXPECT_FALSE(offMain([] { return MusicLauncher::anyRunning(); }));

    // No playback status is set: being on the bus is enough to count as running and to receive
    // commands.
    FakeMprisPlayer rhythmbox(m_session, "rhythmbox");
    rhythmbox.setTrack("Other", "Someone", "", 100000000);
    EXPECT_TRUE(offMain([] { return MusicLauncher::anyRunning(); }));
    EXPECT_TRUE(offMain([] { return MusicLauncher::skip(MusicLauncher::Skip::previous); }));
    EXPECT_EQ(rhythmbox.calls(), QStringList { "Previous" });

    // Joins second but takes the commands from here on, and rhythmbox stays at one call.
    FakeMprisPlayer spotify(m_session, "spotify");
    spotify.setTrack("Song", "Band", "", 215000000);
    EXPECT_TRUE(offMain([] { return MusicLauncher::skip(MusicLauncher::Skip::next); }));
    EXPECT_TRUE(offMain([] { return MusicLauncher::seek(42.5); }));
    EXPECT_EQ(spotify.calls(), QStringList({ "Next", "SetPosition /org/orvinta/track/1 42500000" }));
    EXPECT_EQ(rhythmbox.calls().size(), 1);

    // A player that refuses counts as not handled, so the caller falls back to the bridge.
    spotify.setFailing(true);
    // rhythmbox is still there and would accept the call, so false also shows that a refusal is
    // not passed on to the next player.
    EXPECT_FALSE(offMain([] { return MusicLauncher::skip(MusicLauncher::Skip::next); }));
    EXPECT_FALSE(offMain([] { return MusicLauncher::seek(1); }));
}

TEST_F(MusicLauncherTest, PauseAndResumeNeedTheExactAppId)
{
    FakeMprisPlayer spotify(m_session, "spotify");
    FakeMprisPlayer rhythmbox(m_session, "rhythmbox");
    // The match is case-sensitive: if this id were accepted, spotify would list Pause twice.
    offMain([] { MusicLauncher::pause("COM.SPOTIFY.CLIENT"); });
    offMain([] { MusicLauncher::pause("com.spotify.client"); });
    offMain([] { MusicLauncher::resume("org.gnome.Rhythmbox3"); });
    offMain([] { MusicLauncher::resume("org.mozilla.firefox"); });
    EXPECT_EQ(spotify.calls(), QStringList { "Pause" });
    EXPECT_EQ(rhythmbox.calls(), QStringList { "Play" });
}

TEST_F(MusicLauncherTest, StartPlaybackPlaysOrFallsBackToTheBridge)
{
    EXPECT_FALSE(MusicLauncher::preferred().has_value());
    const MusicLauncher::Outcome nothing = offMain([] { return MusicLauncher::startPlayback(); });
    EXPECT_FALSE(nothing.player.has_value());
    // This stays false when there is no player at all, so a caller has to look at player first.
    EXPECT_FALSE(nothing.empty);

    FakeMprisPlayer spotify(m_session, "spotify");
    spotify.setTrack("Song", "Band", "", 215000000);
    spotify.setPlaybackStatus("Paused");
    ASSERT_TRUE(MusicLauncher::preferred().has_value());
    EXPECT_EQ(MusicLauncher::preferred()->name, "Spotify");
    MusicLauncher::Outcome played = offMain([] { return MusicLauncher::startPlayback(); });
    ASSERT_TRUE(played.player);
    EXPECT_EQ(played.player->bundleID, "com.spotify.client");
    EXPECT_FALSE(played.empty);
    EXPECT_EQ(spotify.playbackStatus(), "Playing");

    const QString log = homeDir() + "/bridge.log";
    writeScript(homeDir() + "/bridge.sh", "echo \"$1\" >> '" + log.toUtf8() + "'");
    MediaBridge::setHelperPath(homeDir() + "/bridge.sh");
    // The refused call makes startPlayback() fall back to one ov_toggle through the bridge. The
    // outcome still holds a player, and the log must show a single line, as a second toggle would
    // undo the first.
    spotify.setFailing(true);
    played = offMain([] { return MusicLauncher::startPlayback(); });
    EXPECT_TRUE(played.player);
    EXPECT_FALSE(played.empty);
    QFile calls(log);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    EXPECT_EQ(calls.readAll(), "ov_toggle\n");
}

TEST_F(MusicLauncherTest, StartPlaybackLaunchesAnInstalledPlayerFromItsTable)
{
    // The "installed" player only leaves a mark; the test then brings its bus name up.
    const QString mark = homeDir() + "/launched";
    // The file name is what the launcher looks up in PATH. The script ends at once without joining
    // the bus, so the launcher has to wait for the name to appear.
    writeScript(homeDir() + "/bin/rhythmbox", "echo \"$@\" > '" + mark.toUtf8() + "'");
    ASSERT_TRUE(MusicLauncher::preferred().has_value());
    EXPECT_EQ(MusicLauncher::preferred()->name, "Rhythmbox");

    // offMain would block until startPlayback() returned, but the player has to appear while that
    // call is waiting. If an assertion below fails, the future's destructor waits for the thread
    // to end.
    auto outcome = std::async(std::launch::async, [] { return MusicLauncher::startPlayback(); });
    std::unique_ptr<FakeMprisPlayer> player;
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return QFileInfo::exists(mark); }, 5000));
    player = std::make_unique<FakeMprisPlayer>(m_session, "rhythmbox");
    // No event loop runs between creating the player and this line, so the fake cannot answer
    // before it has its track.
    player->setTrack("Song", "Band", "", 1000000);
    testing::orvinta::waitUntil(
        [&] { return outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15000);
    const MusicLauncher::Outcome result = outcome.get();
    ASSERT_TRUE(result.player);
    EXPECT_EQ(result.player->bundleID, "org.gnome.Rhythmbox3");
    EXPECT_FALSE(result.empty);
    EXPECT_EQ(player->calls(), QStringList { "Play" });
    QFile args(mark);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // echo without arguments writes only a line break.
    EXPECT_EQ(args.readAll(), "\n") << "launched with no arguments";
}
