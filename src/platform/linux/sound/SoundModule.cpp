// The entry points of "orvinta-sound.so" (see SoundModule.h).
#include "platform/linux/sound/PulseOutputVolume.h"
#include "platform/linux/sound/SoundModule.h"

#include <QtGlobal>

extern "C" {

Q_DECL_EXPORT platform::OutputVolume* orvinta_sound_output_volume()
{
    return new platform::PulseOutputVolume();
}

Q_DECL_EXPORT platform::LoopingAudio* orvinta_sound_looping_audio()
{
    // release() keeps the temporary unique_ptr from deleting the object at the end of this
    // statement; from here on only the raw pointer holds it.
    return platform::sound::makePulseLoopingAudio().release();
}

Q_DECL_EXPORT platform::EventSound* orvinta_sound_event_sound()
{
    return platform::sound::makeCanberraEventSound().release();
}

} // extern "C"
