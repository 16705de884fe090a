#include "media/SystemVolume.h"

#include "platform/Platform.h"
#include "platform/linux/PulseOutputVolume.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeSystemLevels.h"

#include <gmock/gmock.h>

using testing::orvinta::FakeOutputVolume;

namespace {

TEST(SystemVolumeTest, WritesAreClampedAndReportWhetherTheSystemTookThem)
{
    auto output = std::make_shared<FakeOutputVolume>();
    platform::Platform::install<platform::OutputVolume>(output);
    EXPECT_TRUE(SystemVolume::set(1.5));
    EXPECT_TRUE(SystemVolume::set(-0.2));
    EXPECT_TRUE(SystemVolume::set(std::nan("")));
    EXPECT_EQ(output->writes, std::vector<double>({ 1.0, 0.0, 0.0 }));
    output->accept = false;
    EXPECT_FALSE(SystemVolume::set(0.4));
    output->level.reset();
    EXPECT_EQ(SystemVolume::get(), std::nullopt);
}

TEST(SystemVolumeTest, NoSoundServerGivesNoValueAndRefusesWrites)
{
    platform::PulseOutputVolume output("unix:" + QFile::encodeName(testing::orvinta::homeDir()) + "/no-such-socket");
    EXPECT_EQ(output.get(), std::nullopt);
    EXPECT_FALSE(output.set(0.5));
}

// The default sink of a real sound server.
TEST(SystemVolumeTest, ReadsAndWritesTheDefaultSinkOfARealServer)
{
    testing::orvinta::PulseServer server;
    if (!server.isRunning())
        GTEST_SKIP() << "pulseaudio cannot run here";
    platform::PulseOutputVolume output(server.address());
    ASSERT_THAT(output.get(), testing::Optional(testing::DoubleNear(1.0, 1e-4)));
    for (const double level : { 0.3, 0.0, 0.755, 1.0 }) {
        EXPECT_TRUE(output.set(level)) << level;
        EXPECT_THAT(output.get(), testing::Optional(testing::DoubleNear(level, 1e-4))) << level;
    }
    // A second client sees the change: it reached the server, not a cache.
    platform::PulseOutputVolume other(server.address());
    EXPECT_THAT(other.get(), testing::Optional(testing::DoubleNear(1.0, 1e-4)));
}

} // namespace
