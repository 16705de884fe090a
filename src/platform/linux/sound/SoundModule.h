#pragma once

#include "platform/EventSound.h"
#include "platform/LoopingAudio.h"

#include <memory>

// The sound server's and the sound theme's side of the program (libpulse, libcanberra and the
// dozen codec libraries they bring) is a module of its own, "orvinta-sound.so", loaded at the
// first sound or volume reading: most runs make no sound for hours, and linking those libraries
// at every start would weigh on it.
namespace platform::sound {

// The module's entry points: each returns a new object that the caller owns.
inline constexpr char kOutputVolumeEntry[] = "orvinta_sound_output_volume";
inline constexpr char kLoopingAudioEntry[] = "orvinta_sound_looping_audio";
inline constexpr char kEventSoundEntry[] = "orvinta_sound_event_sound";

std::unique_ptr<LoopingAudio> makePulseLoopingAudio();
std::unique_ptr<EventSound> makeCanberraEventSound();

} // namespace platform::sound
