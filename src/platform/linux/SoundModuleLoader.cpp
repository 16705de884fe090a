// Sound output and the volume come from "orvinta-sound.so", loaded at their first use rather
// than linked at start-up (see linux/sound/SoundModule.h).
#include "platform/EventSound.h"
#include "platform/LoopingAudio.h"
#include "platform/OutputVolume.h"
#include "platform/linux/ModuleEntry.h"
#include "platform/linux/sound/SoundModule.h"

#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

namespace {

// Makes an object through one of the module's entry points; null when the module cannot be
// loaded, which sounds and reads like a session without a sound server.
template <class T>
std::unique_ptr<T> makeFromModule(const char* entry)
{
    const auto make = reinterpret_cast<T* (*)()>(
        moduleEntry("ORVINTA_SOUND_MODULE", QStringLiteral("orvinta-sound.so"), entry));
    return make ? std::unique_ptr<T>(make()) : nullptr;
}

// The module's object, made by whichever thread first needs it.
template <class T>
class Loaded {
public:
    explicit Loaded(const char* entry)
        : m_entry(entry)
    {
    }
    T* get()
    {
        std::call_once(m_once, [this] { m_object = makeFromModule<T>(m_entry); });
        return m_object.get();
    }

private:
    const char* m_entry;
    std::once_flag m_once;
    std::unique_ptr<T> m_object;
};

class ModuleOutputVolume : public OutputVolume {
public:
    std::optional<double> get() override
    {
        OutputVolume* real = m_real.get();
        return real ? real->get() : std::nullopt;
    }
    bool set(double volume) override
    {
        OutputVolume* real = m_real.get();
        return real && real->set(volume);
    }

private:
    Loaded<OutputVolume> m_real { sound::kOutputVolumeEntry };
};

class ModuleLoopingAudio : public LoopingAudio {
public:
    std::shared_ptr<LoopingPlayer> makePlayer(const QString& name) override
    {
        LoopingAudio* real = m_real.get();
        return real ? real->makePlayer(name) : nullptr;
    }

private:
    Loaded<LoopingAudio> m_real { sound::kLoopingAudioEntry };
};

class ModuleEventSound : public EventSound {
public:
    void play(const QString& eventId) override
    {
        if (EventSound* real = m_real.get())
            real->play(eventId);
    }

private:
    Loaded<EventSound> m_real { sound::kEventSoundEntry };
};

} // namespace

std::shared_ptr<OutputVolume> OutputVolume::createDefault()
{
    return std::make_shared<ModuleOutputVolume>();
}

std::shared_ptr<LoopingAudio> LoopingAudio::createDefault()
{
    return std::make_shared<ModuleLoopingAudio>();
}

std::shared_ptr<EventSound> EventSound::createDefault()
{
    return std::make_shared<ModuleEventSound>();
}

} // namespace platform
