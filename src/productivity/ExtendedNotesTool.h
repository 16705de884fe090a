#pragma once

#include "app/Tool.h"

// Any number of notes with search: "notes_tool", "Notes".
namespace ExtendedNotesTool {
AnyTool make();
}
