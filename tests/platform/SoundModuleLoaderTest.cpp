// Sound output and the volume load their module at first use (the media tests play through it);
// without it the program carries on as on a session without a sound server.
#include "platform/EventSound.h"
#include "platform/LoopingAudio.h"
#include "platform/OutputVolume.h"
#include "platform/SerialQueue.h"
#include "support/MessageCatcher.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SoundModuleTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = qgetenv("ORVINTA_SOUND_MODULE"); }
    void TearDown() override { qputenv("ORVINTA_SOUND_MODULE", m_saved); }

    static void settle() { platform::SerialQueue::named("orvinta.sound").waitUntilIdle(); }

    QTemporaryDir dir;

private:
    QByteArray m_saved;
};

TEST_F(SoundModuleTest, WithoutItNothingSoundsNoVolumeIsKnownAndTheReasonIsToldOnce)
{
    const QString notALibrary = dir.filePath("orvinta-sound.so");
    QFile file(notALibrary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library");
    file.close();
    qputenv("ORVINTA_SOUND_MODULE", QFile::encodeName(notALibrary));
    testing::orvinta::MessageCatcher messages;

    const auto volume = platform::OutputVolume::createDefault();
    EXPECT_EQ(volume->get(), std::nullopt);
    EXPECT_FALSE(volume->set(0.5));
    EXPECT_EQ(platform::LoopingAudio::createDefault()->makePlayer("room_rain"), nullptr);
    const auto sound = platform::EventSound::createDefault();
    sound->play("complete");
    sound->play("complete");
    settle();

    const QStringList told = messages.containing("no sound output");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(notALibrary)) << told.first().toStdString();
}

// Loading the module takes tens of milliseconds: the first sound is played without the caller
// waiting for it, and sounds keep their order.
TEST_F(SoundModuleTest, TheFirstSoundLoadsTheModuleOffTheMainThread)
{
    const QString notes = dir.filePath("notes");
    qputenv("ORVINTA_SOUND_MODULE",
        QFile::encodeName(testing::orvinta::binaryDir() + "/tests/platform/noting_sound_module.so"));
    qputenv("ORVINTA_TEST_SOUND_NOTES", QFile::encodeName(notes));
    const auto sound = platform::EventSound::createDefault();
    sound->play("complete");
    sound->play("bell");
    settle();
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
        "made off the main thread\n"
        "played complete off the main thread\n"
        "played bell off the main thread\n");
}

} // namespace
