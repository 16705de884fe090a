/*
 * Runs the real media bridge helper against fake players on a private session bus and checks what
 * MediaBridge makes of its answers. Players are set up first, then MediaBridge is called through
 * offMain, because the fakes answer from the test thread's event loop and a direct call would
 * block it. Some checks look at the parsed result, others at run(), which gives the helper's raw
 * text. The helper path is static state in MediaBridge, so the fixture sets it before each test
 * and resets it afterwards.
 */
#include "MediaTestSupport.h"
#include "media/MediaBridge.h"
#include "support/DBusSession.h"
#include "support/LoopbackHttpServer.h"
#include "support/SilentDBusService.h"
#include "support/fakes/FakeMprisPlayer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>
#include <gtest/gtest.h>

using media_test::offMain;
using testing::orvinta::DBusSession;
using testing::orvinta::FakeMprisPlayer;
using testing::orvinta::homeDir;
using testing::orvinta::SilentDBusService;

namespace {

// The playerctl daemon as far as the helper asks it: the player names, most recently active first.
class FakePlayerctld : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.github.altdesktop.playerctld")
    Q_PROPERTY(QStringList PlayerNames READ playerNames)
public:
    // The object is registered before the bus name is claimed, so a client that sees the name can
    // already read PlayerNames. If the first step fails, the name is not claimed and
    // isRegistered() stays false.
    FakePlayerctld(DBusSession& session, QStringList names)
        : m_connection(session.connection("fake-playerctld"))
        , m_names(std::move(names))
    {
        m_registered = m_connection.registerObject("/org/mpris/MediaPlayer2", this, QDBusConnection::ExportAllProperties)
            && m_connection.registerService("org.mpris.MediaPlayer2.playerctld");
    }
    QStringList playerNames() const { return m_names; }
    bool isRegistered() const { return m_registered; }

private:
    QDBusConnection m_connection;
    QStringList m_names;
    bool m_registered = false;
};

// The real helper program against fake players on a private session bus.
class MediaBridgeHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_session.isRunning());
        ASSERT_TRUE(QFileInfo(media_test::realHelper()).isExecutable());
        MediaBridge::setHelperPath(media_test::realHelper());
    }
    void TearDown() override { MediaBridge::setHelperPath({}); }

    static QString savePng(const QString& name, QSize size)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        const QString path = homeDir() + "/" + name;
        image.save(path);
        return path;
    }

    DBusSession m_session;
};

} // namespace

TEST_F(MediaBridgeHelperTest, InfoReadsThePlayingPlayerBeforeAPausedOne)
{
    FakeMprisPlayer rhythmbox(m_session, "rhythmbox");
    rhythmbox.setTrack("Quiet", "Someone", "Old", 100000000);
    rhythmbox.setPlaybackStatus("Paused");
    FakeMprisPlayer spotify(m_session, "spotify");
    ASSERT_TRUE(spotify.isRegistered() && rhythmbox.isRegistered());
    // Each value exercises one conversion: the tab and the line break in the title each become a
    // space, the two artists are joined as "Ann, Bo", and the length counts microseconds, so
    // 215500000 reads as 215.5 seconds.
    QVariantMap metadata {
        { "xesam:title", "Tab\tand\nbreak" },
        { "xesam:artist", QStringList { "Ann", "Bo" } },
        { "xesam:album", "Record" },
        { "mpris:length", QVariant::fromValue(qlonglong(215500000)) },
    };
    spotify.setMetadata(metadata);
    spotify.setPlaybackStatus("Playing");
    spotify.setPosition(12000000);
    spotify.setRate(1.0);

    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const NowPlayingInfo info = offMain([] { return MediaBridge::info(); });
    EXPECT_TRUE(info.available);
    EXPECT_EQ(info.title, "Tab and break");
    EXPECT_EQ(info.artist, "Ann, Bo");
    EXPECT_EQ(info.album, "Record");
    EXPECT_DOUBLE_EQ(info.duration, 215.5);
    EXPECT_DOUBLE_EQ(info.elapsed, 12);
    EXPECT_DOUBLE_EQ(info.rate, 1);
    EXPECT_TRUE(info.playing);
    EXPECT_EQ(info.bundle, "com.spotify.client");
    EXPECT_EQ(info.sourceName(), "Spotify");
    EXPECT_GE(info.stamp, before);
    EXPECT_LE(info.stamp, QDateTime::currentDateTimeUtc().addSecs(1));

    // The whole answer keeps to one line per key even though the title held a line break.
    const QString raw = offMain([] { return MediaBridge::run("ov_info").value_or(QString()); });
    // Eleven line breaks end eleven lines; the title's own break would make it twelve. A run that
    // failed would count 0, through value_or.
    EXPECT_EQ(raw.count(u'\n'), 11) << raw.toStdString();
}

TEST_F(MediaBridgeHelperTest, ThePlayerctlDaemonChoosesThePlayer)
{
    FakeMprisPlayer spotify(m_session, "spotify");
    spotify.setTrack("Loud", "Band", "", 1000000);
    spotify.setPlaybackStatus("Playing");
    FakeMprisPlayer rhythmbox(m_session, "rhythmbox");
    rhythmbox.setTrack("Quiet", "Someone", "", 1000000);
    rhythmbox.setPlaybackStatus("Paused");
    // The daemon names the paused player first, which must outweigh spotify's Playing status;
    // without a daemon, as in the test above, the playing one is read.
    FakePlayerctld daemon(m_session, { "org.mpris.MediaPlayer2.rhythmbox", "org.mpris.MediaPlayer2.spotify" });
    ASSERT_TRUE(daemon.isRegistered());

    const NowPlayingInfo info = offMain([] { return MediaBridge::info(); });
    EXPECT_EQ(info.title, "Quiet");
    EXPECT_EQ(info.bundle, "org.gnome.Rhythmbox3");
    offMain([] { MediaBridge::toggle(); });
    EXPECT_EQ(rhythmbox.calls(), QStringList { "PlayPause" });
    EXPECT_TRUE(spotify.calls().isEmpty());
}

TEST_F(MediaBridgeHelperTest, InfoOfAPausedPlayerAndOfNone)
{
    {
        // The bus name carries an instance suffix, yet the bundle must come out as plain
        // org.mozilla.firefox. The block ends this player's life before the second half needs a
        // bus without it.
        FakeMprisPlayer firefox(m_session, "firefox.instance_4242");
        firefox.setTrack("Video", "Channel", "", 60000000);
        firefox.setPlaybackStatus("Paused");
        firefox.setPosition(5000000);
        const NowPlayingInfo info = offMain([] { return MediaBridge::info(); });
        EXPECT_EQ(info.title, "Video");
        EXPECT_EQ(info.bundle, "org.mozilla.firefox");
        EXPECT_TRUE(info.isWebSession());
        EXPECT_FALSE(info.playing);
        EXPECT_EQ(info.rate, 0) << "a paused player reports no rate";
        EXPECT_DOUBLE_EQ(info.elapsed, 5);
    }
    FakeMprisPlayer stopped(m_session, "vlc");
    stopped.setTrack("Old", "Gone", "", 1);
    const NowPlayingInfo none = offMain([] { return MediaBridge::info(); });
    // This flag is about the helper's answer, not about a player: it stays true here while title
    // and bundle are empty and the stamp falls back to the distant past.
    EXPECT_TRUE(none.available);
    EXPECT_TRUE(none.title.isEmpty());
    EXPECT_TRUE(none.bundle.isEmpty());
    EXPECT_EQ(none.stamp, platform::distantPast());
}

// A player that takes the call and never answers (a stopped process) is named, so the program
// can ask it again; the one that answers is read.
TEST_F(MediaBridgeHelperTest, InfoNamesThePlayersThatDidNotAnswer)
{
    FakeMprisPlayer paused(m_session, "rhythmbox");
    paused.setTrack("Quiet", "Someone", "", 1000000);
    paused.setPlaybackStatus("Paused");
    SilentDBusService hung(m_session.connection("hung-player"), "org.mpris.MediaPlayer2.hung");
    ASSERT_TRUE(hung.isRegistered());

    // No reply will ever come from hung, so the helper has to give up on it by itself and still
    // return rhythmbox's track.
    const NowPlayingInfo info = offMain([] { return MediaBridge::info(); });
    EXPECT_EQ(info.title, "Quiet");
    EXPECT_EQ(info.silentPlayers, QStringList { "org.mpris.MediaPlayer2.hung" });
}

TEST_F(MediaBridgeHelperTest, ArtworkIsCopiedIntoThePrivateRuntimeFolder)
{
    const QString runtime = homeDir() + "/runtime/orvinta";
    // Something planted where the cover goes must be replaced, never written through.
    const QString victim = homeDir() + "/victim.txt";
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    QDir().mkpath(runtime);
    // Opening this path for writing would follow the link and overwrite victim.txt, so the helper
    // has to replace the link itself. The unchanged "keep" and the isSymLink() check below prove
    // it.
    ASSERT_TRUE(QFile::link(victim, runtime + "/artwork"));

    FakeMprisPlayer player(m_session, "spotify");
    player.setPlaybackStatus("Playing");
    player.setTrack("Song", "Band", "", 1000000, QUrl::fromLocalFile(savePng("cover.png", { 5, 7 })).toString());
    const QImage local = offMain([] { return MediaBridge::artwork(); });
    EXPECT_EQ(local.size(), QSize(5, 7));

    const QFileInfo stored(runtime + "/artwork");
    EXPECT_FALSE(stored.isSymLink());
    EXPECT_EQ(stored.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());
    EXPECT_EQ(QFileInfo(runtime).permissions() & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup),
        QFile::Permissions());
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), "keep");

    testing::orvinta::LoopbackHttpServer server;
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(3, 2, QImage::Format_RGB32).save(&buffer, "PNG");
    }
    testing::orvinta::LoopbackHttpServer::Reply reply;
    reply.body = png;
    reply.contentType = "image/png";
    server.route("/cover.png", reply);
    player.setTrack("Song", "Band", "", 1000000, server.url("/cover.png").toString());
    EXPECT_EQ(offMain([] { return MediaBridge::artwork(); }).size(), QSize(3, 2));

    // Four covers that cannot be had: a path with no route on the server, a scheme other than file
    // or http, a folder, and text that is no URL. The reply has to be an empty art line each time,
    // not the path of the cover stored earlier.
    for (const QString& address : { server.url("/missing.png").toString(), QString("ftp://example.org/a.png"),
             QString("file://") + homeDir(), QString("not an address") }) {
        SCOPED_TRACE(address.toStdString());
        player.setTrack("Song", "Band", "", 1000000, address);
        EXPECT_EQ(offMain([] { return MediaBridge::run("ov_art"); }), QString("art=\n"));
    }
}

TEST_F(MediaBridgeHelperTest, CommandsReachTheActivePlayer)
{
    FakeMprisPlayer player(m_session, "spotify");
    player.setTrack("Song", "Band", "", 300000000);
    player.setPlaybackStatus("Playing");

    EXPECT_EQ(offMain([] { return MediaBridge::run("ov_toggle"); }), QString("sent=1\n"));
    EXPECT_EQ(player.playbackStatus(), "Paused");
    offMain([] { MediaBridge::next(); });
    offMain([] { MediaBridge::previous(); });
    offMain([] { MediaBridge::seek(65.5); });
    // seek() takes seconds and MPRIS takes microseconds, so 65.5 arrives as 65500000. SetPosition
    // also has to name the track, here by the id in the fake's metadata.
    EXPECT_EQ(player.calls(),
        QStringList({ "PlayPause", "Next", "Previous", "SetPosition /org/orvinta/track/1 65500000" }));
    EXPECT_EQ(player.position(), 65500000);

    // Without a track id the helper seeks by the difference.
    QVariantMap noId = player.metadata();
    noId.remove("mpris:trackid");
    player.setMetadata(noId);
    player.setPosition(10000000);
    // The target is 4 s and the position 10 s, so the relative call gets 4000000 - 10000000 =
    // -6000000.
    offMain([] { MediaBridge::seek(4); });
    EXPECT_EQ(player.calls().last(), "Seek -6000000");
    // The result must hold an empty string; a run that failed holds no value and would not compare
    // equal.
    EXPECT_EQ(offMain([] { return MediaBridge::run("ov_seek"); }), QString()) << "no target, nothing done";
    EXPECT_EQ(player.calls().size(), 5);

    player.setFailing(true);
    EXPECT_EQ(offMain([] { return MediaBridge::run("ov_next"); }), QString("sent=0\n"));
}

TEST_F(MediaBridgeHelperTest, CommandsWithoutAPlayerSendNothing)
{
    // Having no player is an ordinary answer, not a failed run: both requests still print their
    // line.
    EXPECT_EQ(offMain([] { return MediaBridge::run("ov_toggle"); }), QString("sent=0\n"));
    EXPECT_EQ(offMain([] { return MediaBridge::run("ov_art"); }), QString("art=\n"));
}

#include "MediaBridgeHelperTest.moc"
