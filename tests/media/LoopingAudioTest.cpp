#include "platform/LoopingAudio.h"

#include "support/PulseServer.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace {

using testing::orvinta::waitUntil;

const char* const kRooms[] = { "rain", "ocean", "wind", "fire", "forest", "lofi", "crickets", "noise" };

QByteArray pactl(const QStringList& args)
{
    QProcess process;
    process.start("pactl", args);
    return process.waitForFinished(2000) ? process.readAllStandardOutput() : QByteArray();
}

bool hasStream() { return !pactl({ "list", "short", "sink-inputs" }).trimmed().isEmpty(); }

// The loudest sample of the next `ms` the private server's null sink plays, read from its monitor;
// -1 when the recording does not come.
int recordedPeak(int ms)
{
    QProcess parec;
    parec.start("parec", { "--raw", "--device=orvinta_null.monitor", "--format=s16le", "--rate=22050",
                             "--channels=1", "--latency-msec=50" });
    const qsizetype wanted = 2 * 22050 * qsizetype(ms) / 1000;
    QByteArray pcm;
    QElapsedTimer clock;
    clock.start();
    while (pcm.size() < wanted && clock.elapsed() < 5000 && parec.state() != QProcess::NotRunning) {
        parec.waitForReadyRead(50);
        pcm += parec.readAllStandardOutput();
    }
    parec.kill();
    parec.waitForFinished(1000);
    if (pcm.size() < wanted)
        return -1;
    int peak = 0;
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    return peak;
}

// The loops are made by the build: each is a 16-bit mono WAV whose end runs into its start
// without a jump larger than the sound's own movement.
// A private sound server for each test, which libpulse is pointed at.
class LoopingAudioServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server.isRunning())
            GTEST_SKIP() << "pulseaudio cannot run here";
        qputenv("PULSE_SERVER", server.address());
    }

    testing::orvinta::PulseServer server;
};

TEST(LoopingAudioTest, EveryRoomLoopIsBuiltAndJoinsWithoutAClick)
{
    for (const char* room : kRooms) {
        QFile file(QString(":/sounds/room_%1.wav").arg(room));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << room;
        const QByteArray wav = file.readAll();
        ASSERT_GT(wav.size(), 44) << room;
        const auto* samples = reinterpret_cast<const qint16*>(wav.constData() + 44);
        const qsizetype n = (wav.size() - 44) / 2;
        EXPECT_GE(n, 10 * 22050) << room;
        double meanStep = 0;
        int maxStep = 0;
        for (qsizetype i = 1; i < n; ++i) {
            const int step = std::abs(samples[i] - samples[i - 1]);
            meanStep += step;
            maxStep = std::max(maxStep, step);
        }
        meanStep /= double(n - 1);
        EXPECT_GT(meanStep, 10) << room << " is silent";
        EXPECT_LE(std::abs(samples[0] - samples[n - 1]), maxStep) << room;
    }
}

TEST(LoopingAudioTest, MakesPlayersOnlyForOurOwnSounds)
{
    auto audio = platform::LoopingAudio::createDefault();
    for (const char* room : kRooms)
        EXPECT_NE(audio->makePlayer(QString("room_") + room), nullptr) << room;
    for (const char* name : { "room_thunder", "", "../room_rain", "/etc/passwd" })
        EXPECT_EQ(audio->makePlayer(name), nullptr) << name;
}

TEST_F(LoopingAudioServerTest, APlayerPausesResumesAndFadesOnARealSink)
{
    auto player = platform::LoopingAudio::createDefault()->makePlayer("room_rain");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->volume(), 0.0);
    player->play();
    EXPECT_TRUE(player->isPlaying());
    // The loop reaches the server as a stream of its own.
    EXPECT_TRUE(waitUntil(hasStream));
    player->fadeTo(0.8, 0.2);
    EXPECT_LT(player->volume(), 0.8);
    EXPECT_TRUE(waitUntil([&] { return player->volume() == 0.8; }, 2000));
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    player->play();
    EXPECT_TRUE(player->isPlaying());
    player->setVolume(0.1);
    EXPECT_EQ(player->volume(), 0.1);
}

qsizetype threadCount() { return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); }

// Start-up stays cheap: making players and setting their gain starts no thread and opens no
// connection; the first play() does both.
TEST_F(LoopingAudioServerTest, NothingReachesTheServerBeforeTheFirstPlay)
{
    // pactl sees itself as one client.
    const auto clients = [] { return pactl({ "list", "short", "clients" }).trimmed().split('\n').size(); };
    const qsizetype threads = threadCount();
    auto audio = platform::LoopingAudio::createDefault();
    auto player = audio->makePlayer("room_fire");
    ASSERT_NE(player, nullptr);
    player->setVolume(0.3);
    player->fadeTo(0.6, 1);
    player->pause();
    EXPECT_EQ(threadCount(), threads);
    EXPECT_EQ(clients(), 1);
    player->play();
    EXPECT_TRUE(waitUntil([&] { return clients() == 2; }));
}

// The gain is applied to the samples themselves: silence at 0, the loop itself once turned up,
// and a paused player leaves a corked stream on the server.
TEST_F(LoopingAudioServerTest, TheStreamCarriesTheLoopAtItsGainAndCorksWhenPaused)
{
    auto player = platform::LoopingAudio::createDefault()->makePlayer("room_rain");
    ASSERT_NE(player, nullptr);
    player->play();
    ASSERT_TRUE(waitUntil(hasStream));
    const int quiet = recordedPeak(400);
    EXPECT_GE(quiet, 0);
    EXPECT_LE(quiet, 1);
    player->setVolume(1);
    EXPECT_GT(recordedPeak(600), 1000);
    const auto corked = [](const char* state) {
        return waitUntil([&] { return pactl({ "list", "sink-inputs" }).contains(state); });
    };
    player->pause();
    EXPECT_TRUE(corked("Corked: yes")) << pactl({ "list", "sink-inputs" }).constData();
    player->play();
    EXPECT_TRUE(corked("Corked: no")) << pactl({ "list", "sink-inputs" }).constData();
}

// Whichever of a playing player and its LoopingAudio goes first, nothing of the server thread
// outlives them into freed memory, and the stream leaves the server.
TEST_F(LoopingAudioServerTest, APlayingPlayerAndItsAudioGoInEitherOrder)
{
    for (const bool playerFirst : { true, false }) {
        auto audio = platform::LoopingAudio::createDefault();
        auto player = audio->makePlayer("room_ocean");
        ASSERT_NE(player, nullptr);
        player->play();
        player->fadeTo(1, 5);
        ASSERT_TRUE(waitUntil(hasStream)) << playerFirst;
        if (playerFirst) {
            player.reset();
            audio.reset();
        } else {
            audio.reset();
            EXPECT_TRUE(hasStream());
            player.reset();
        }
        EXPECT_TRUE(waitUntil([] { return !hasStream(); })) << playerFirst;
    }
}

// With no sound server play() returns at once, keeps the playing state and the gain, and a later
// play() connects once a server is there.
TEST(LoopingAudioTest, PlayWithoutAServerReturnsAtOnceAndALaterPlayConnects)
{
    QTemporaryDir nowhere;
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(nowhere.path() + "/missing/native"));
    auto player = platform::LoopingAudio::createDefault()->makePlayer("room_wind");
    ASSERT_NE(player, nullptr);
    QElapsedTimer clock;
    clock.start();
    player->play();
    player->setVolume(0.5);
    // Seconds, not a speed limit: play() must not wait for a connection that never comes.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->volume(), 0.5);

    testing::orvinta::PulseServer server;
    if (!server.isRunning())
        GTEST_SKIP() << "pulseaudio cannot run here";
    qputenv("PULSE_SERVER", server.address());
    player->play();
    EXPECT_TRUE(waitUntil(hasStream));
}

} // namespace
