#pragma once

// How the program connects to the display, set up around the application object's creation.
namespace DisplayConnection {

// Before the application object exists: the program speaks X11 (global pointer, key grabs,
// stacking), and sends its paints as plain requests rather than through shared memory.
void prepare();
// Once it exists: what prepare set for this connection is not handed on to the programs it
// starts (a program the user opens from the panel chooses its own display server and keeps its
// shared memory); the user's own values are handed on as they were.
void connected();
// When the connection breaks (the X server ended with the session), Qt says so and ends the
// process with exit() from inside its loop, with no aboutToQuit and with the statics' destructors
// running beside live threads: the program takes the one way out instead (QuitPath). After
// QuitPath::install.
void endWithTheProgramWhenLost();

} // namespace DisplayConnection
