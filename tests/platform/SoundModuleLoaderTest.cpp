// Sound output and the volume load their module at first use (the media tests play through it);
// without it the program carries on as on a session without a sound server.
#include "platform/EventSound.h"
#include "platform/LoopingAudio.h"
#include "platform/OutputVolume.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

class WithoutSoundModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = qgetenv("ORVINTA_SOUND_MODULE");
        qputenv("ORVINTA_SOUND_MODULE", "/nonexistent/orvinta-sound.so");
    }
    void TearDown() override { qputenv("ORVINTA_SOUND_MODULE", m_saved); }

private:
    QByteArray m_saved;
};

TEST_F(WithoutSoundModule, NothingSoundsAndNoVolumeIsKnown)
{
    const auto volume = platform::OutputVolume::createDefault();
    EXPECT_EQ(volume->get(), std::nullopt);
    EXPECT_FALSE(volume->set(0.5));
    EXPECT_EQ(platform::LoopingAudio::createDefault()->makePlayer("room_rain"), nullptr);
    platform::EventSound::createDefault()->play("complete");
}

} // namespace
