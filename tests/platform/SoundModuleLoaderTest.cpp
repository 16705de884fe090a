// Sound output and the volume load their module at first use (the media tests play through it);
// without it the program carries on as on a session without a sound server.
#include "platform/EventSound.h"
#include "platform/LoopingAudio.h"
#include "platform/OutputVolume.h"
#include "platform/SerialQueue.h"
#include "platform/linux/ModuleEntry.h"
#include "support/MessageCatcher.h"
#include "support/TestEnvironment.h"

#include <QString>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SoundModuleTest : public ::testing::Test {
protected:
    void TearDown() override { platform::loadModuleFrom(kModule, m_saved); }

    void useModule(const QString& path) { m_saved = platform::loadModuleFrom(kModule, path); }

    static void settle() { platform::SerialQueue::named("orvinta.sound").waitUntilIdle(); }

    QTemporaryDir dir;

private:
    static inline const QString kModule = QStringLiteral("orvinta-sound.so");
    QString m_saved;
};

TEST_F(SoundModuleTest, WithoutItNothingSoundsNoVolumeIsKnownAndTheReasonIsToldOnce)
{
    const QString notALibrary = dir.filePath("orvinta-sound.so");
    QFile file(notALibrary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library");
    file.close();
    useModule(notALibrary);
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
    useModule(testing::orvinta::binaryDir() + "/tests/platform/noting_sound_module.so");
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
