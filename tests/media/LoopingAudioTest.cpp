#include "platform/LoopingAudio.h"

#include "support/PulseServer.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <gmock/gmock.h>

namespace {

const char* const kRooms[] = { "rain", "ocean", "wind", "fire", "forest", "lofi", "crickets", "noise" };

// The loops are made by the build: each is a 16-bit mono WAV whose end runs into its start
// without a jump larger than the sound's own movement.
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

TEST(LoopingAudioTest, APlayerPausesResumesAndFadesOnARealSink)
{
    testing::orvinta::PulseServer server;
    if (!server.isRunning())
        GTEST_SKIP() << "pulseaudio cannot run here";
    qputenv("PULSE_SERVER", server.address());
    auto player = platform::LoopingAudio::createDefault()->makePlayer("room_rain");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->volume(), 0.0);
    player->play();
    EXPECT_TRUE(player->isPlaying());
    // The loop reaches the server as a stream of its own.
    EXPECT_TRUE(testing::orvinta::waitUntil([&] {
        QProcess pactl;
        pactl.start("pactl", { "list", "short", "sink-inputs" });
        return pactl.waitForFinished(2000) && !pactl.readAllStandardOutput().trimmed().isEmpty();
    }));
    player->fadeTo(0.8, 0.2);
    EXPECT_LT(player->volume(), 0.8);
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return player->volume() == 0.8; }, 2000));
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    player->play();
    EXPECT_TRUE(player->isPlaying());
    player->setVolume(0.1);
    EXPECT_EQ(player->volume(), 0.1);
}

} // namespace
