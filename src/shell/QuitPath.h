#pragma once

// The one way out of the program. SIGTERM, SIGINT and SIGHUP (QuitSignals), the tray's and
// Settings' Quit and the session manager's end (each a Quit event on the application), and a lost
// display (DisplayConnection) all end here: the stores' latest content, the saves on the
// background pool and the keys on their way to the keyring are saved (QuitSaves), then the
// process ends; what could not be saved in time is named on standard error.
//
// A watcher thread, asleep until a quit is asked for, holds the bound: it asks the main thread
// to quit, saves without it when it does not answer within a second, and ends the process
// QuitSaves::kBound after the request whatever the main thread is doing.
namespace QuitPath {

// Starts the watcher. After the application object, before its loop; once.
void install();
// Asks the program to end. Async-signal-safe and any thread; only the first request counts.
// Without install, asks the application to quit.
void request();
// The main thread has taken the quit in hand (the application's Quit event, its aboutToQuit).
void mainThreadQuitting();

// After the event loop has returned: waits for the saves within the bound and names what is left.
// The exit status: code, or 1 when something was not saved.
int finishSaves(int code);
// Ends the process with code, after a last look for saves that the main thread's teardown made.
[[noreturn]] void end(int code);

// The display connection broke and Qt is about to end the process from inside its loop: the quit
// runs from here instead, and the process ends with status 1. On another thread, this one waits
// for the quit to end the process.
[[noreturn]] void displayLost();

} // namespace QuitPath
