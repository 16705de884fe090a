#pragma once

#include "app/Tool.h"

// The ambient rooms on the shared mixer: "sound_tool", "Sounds".
namespace AmbientSoundTool {
AnyTool make();
}
