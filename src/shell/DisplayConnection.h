#pragma once

// How the program connects to the display, set up around the application object's creation.
namespace DisplayConnection {

// Before the application object exists: the program speaks X11 (global pointer, key grabs,
// stacking), and sends its paints as plain requests rather than through shared memory.
void prepare();
// Once it exists: what prepare set for this connection is not handed on to the programs it
// starts (a Qt program the user opens from the panel keeps its shared memory).
void connected();

} // namespace DisplayConnection
