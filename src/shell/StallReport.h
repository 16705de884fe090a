#pragma once

// With ORVINTA_REPORT_STALLS=1 in its environment, the program writes one line on standard
// error, beginning "Orvinta: the main thread stalled", each time its main thread stays away from
// its event loop for more than a second, naming the calls it was in. Tests fail on that line. Off
// by default, and then nothing runs for it; on, a watcher thread sleeps while the main thread
// waits for events. Quitting ends the watch: the quit has a bound of its own (QuitPath).
namespace StallReport {

constexpr char kLineStart[] = "Orvinta: the main thread stalled";

void installIfRequested();
// The watch, switched on whatever the environment says. On the main thread, once its event loop
// runs on GLib's main context (Qt's default on Linux).
void install();

} // namespace StallReport
