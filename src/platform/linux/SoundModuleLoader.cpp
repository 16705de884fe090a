// Sound output and the volume come from "orvinta-sound.so", loaded at their first use rather
// than linked at start-up (see linux/sound/SoundModule.h).
#include "platform/EventSound.h"
#include "platform/LoopingAudio.h"
#include "platform/OutputVolume.h"
#include "platform/SerialQueue.h"
#include "platform/linux/ModuleEntry.h"
#include "platform/linux/sound/SoundModule.h"

#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

namespace {

void tellOnce(const QString& whyNot)
{
    static std::once_flag told;
    std::call_once(told, [&] { qWarning("Orvinta: no sound output or volume control: %s", qPrintable(whyNot)); });
}

// Makes an object through one of the module's entry points; null when the module cannot be
// loaded, which sounds and reads like a session without a sound server. Why it could not be
// loaded is told once a run.
template <class T>
std::unique_ptr<T> makeFromModule(const char* entry)
{
    QString whyNot;
    const auto make = reinterpret_cast<T* (*)()>(
        moduleEntry(QStringLiteral("orvinta-sound.so"), entry, &whyNot));
    if (!make) {
        tellOnce(whyNot);
        return nullptr;
    }
    return std::unique_ptr<T>(make());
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

// Loading the module and the sound theme's first look-up take tens of milliseconds: sounds are
// played from a queue of their own, never on the caller's thread, in the order asked for.
class ModuleEventSound : public EventSound {
public:
    void play(const QString& eventId) override
    {
        SerialQueue::named(QStringLiteral("orvinta.sound")).async([real = m_real, eventId] {
            if (EventSound* sound = real->get())
                sound->play(eventId);
        });
    }

private:
    // Shared with the sounds still queued, which may outlive this object.
    std::shared_ptr<Loaded<EventSound>> m_real = std::make_shared<Loaded<EventSound>>(sound::kEventSoundEntry);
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
