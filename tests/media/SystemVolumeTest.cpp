/*
 * Checks volume control at two levels. SystemVolume runs over a fake output, which shows the
 * clamping, the queue the work goes through and the thread its answers arrive on.
 * PulseOutputVolume is then used directly against a missing socket, a server that stays silent and
 * a real PulseAudio, where failure has to come back as no value from get and false from set.
 */
#include "media/SystemVolume.h"

#include "platform/MainQueue.h"
#include "platform/Platform.h"
#include "platform/SerialQueue.h"
#include "platform/linux/sound/PulseOutputVolume.h"
#include "support/PulseServer.h"
#include "support/SilentSocketServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeSystemLevels.h"

#include <QFile>
#include <QObject>
#include <cmath>
#include <gmock/gmock.h>

using testing::orvinta::FakeOutputVolume;

namespace {

TEST(SystemVolumeTest, WritesAreClampedAndReadsAnswerOnTheMainThread)
{
    auto output = std::make_shared<FakeOutputVolume>();
    platform::Platform::install<platform::OutputVolume>(output);
    for (const double v : { 1.5, -0.2, std::nan("") }) {
        SystemVolume::write(v);
        // The write is carried out on this queue, so the fake's list is complete only once the
        // queue is idle.
        platform::SerialQueue::named("orvinta.volume").waitUntilIdle();
    }
    EXPECT_EQ(output->writes, std::vector<double>({ 1.0, 0.0, 0.0 }));

    QObject context;
    std::vector<std::optional<double>> answers;
    output->level = 0.25;
    SystemVolume::read(&context, [&](std::optional<double> level) {
        EXPECT_TRUE(platform::MainQueue::isMainThread());
        answers.push_back(level);
    });
    // The answer is delivered on the main thread, so this thread has to wait for it rather than
    // read answers straight away. It also means the vector needs no lock.
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers.front(), 0.25);
    // An unreadable level must still call back, with nullopt, so that the caller learns of it.
    output->level.reset();
    SystemVolume::read(&context, [&](std::optional<double> level) { answers.push_back(level); });
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers.back(), std::nullopt);
}

TEST(SystemVolumeTest, NoSoundServerGivesNoValueAndRefusesWrites)
{
    platform::PulseOutputVolume output("unix:" + QFile::encodeName(testing::orvinta::homeDir()) + "/no-such-socket");
    EXPECT_EQ(output.get(), std::nullopt);
    EXPECT_FALSE(output.set(0.5));
}

// A server that takes the connection and never answers is given up on.
TEST(SystemVolumeTest, ASoundServerThatNeverAnswersGivesNoValue)
{
    testing::orvinta::SilentSocketServer silent;
    ASSERT_TRUE(silent.isListening());
    platform::PulseOutputVolume output("unix:" + QFile::encodeName(silent.path()));
    // That get returns at all is part of the check: without a time limit it would hang here.
    EXPECT_EQ(output.get(), std::nullopt);
    EXPECT_FALSE(output.set(0.5));
    // Shows that the socket was really reached, unlike the test above where connecting fails.
    EXPECT_GE(silent.connections(), 1);
}

// The default sink of a real sound server.
TEST(SystemVolumeTest, ReadsAndWritesTheDefaultSinkOfARealServer)
{
    testing::orvinta::PulseServer server;
    if (!server.isRunning())
        GTEST_SKIP() << "pulseaudio cannot run here";
    platform::PulseOutputVolume output(server.address());
    // PulseAudio keeps volumes as integers with 65536 as full, so a level can come back slightly
    // rounded; the tolerance allows for that.
    ASSERT_THAT(output.get(), testing::Optional(testing::DoubleNear(1.0, 1e-4)));
    // The last level is 1.0, which is what the second client below must read.
    for (const double level : { 0.3, 0.0, 0.755, 1.0 }) {
        EXPECT_TRUE(output.set(level)) << level;
        EXPECT_THAT(output.get(), testing::Optional(testing::DoubleNear(level, 1e-4))) << level;
    }
    // A second client sees the change: it reached the server, not a cache.
    platform::PulseOutputVolume other(server.address());
    EXPECT_THAT(other.get(), testing::Optional(testing::DoubleNear(1.0, 1e-4)));
}

} // namespace
