#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

// What the program must still save when it ends, and the one wait for it that every way out
// shares. The stores keep their latest content where their writers can reach it without the main
// thread (JsonFileStore, Defaults); saves that run elsewhere (a write on the background pool, a
// key on its way to the keyring) are counted here while they run. Quitting hands everything to
// its writer, waits for all of it within a bound, and names on standard error what it could not
// wait for.
namespace platform::QuitSaves {

using Clock = std::chrono::steady_clock;

// From the request to quit to the end of the process, whatever the main thread is doing.
constexpr std::chrono::milliseconds kBound { 5000 };
// What saving may take of that; the rest is for naming what is left and ending.
constexpr std::chrono::milliseconds kSaveBound { 4000 };

// The program has been asked to end: saves have until kSaveBound from the first call. Runs what
// onBegin was given, on the calling thread. Any thread; later calls do nothing.
void begin();
bool begun();
// When saves must be done by; Clock::time_point::max() before begin.
Clock::time_point deadline();
// Called once quitting begins (at once when it has), on the thread that begins it: must not
// block, nor touch what belongs to the main thread.
void onBegin(std::function<void()> hook);

// A save running outside the stores (a write on the background pool, a key for the keyring):
// quitting waits for it while the object lives. A save that ends without succeeded() while the
// program quits is named on standard error, as is one quitting cannot wait for.
class Save {
public:
    // what names it for the user: "the new reminder “Buy milk”".
    explicit Save(QString what);
    ~Save();
    Save(const Save&) = delete;
    Save& operator=(const Save&) = delete;

    void succeeded();

private:
    quint64 m_id;
    bool m_succeeded = false;
};

// Something that saves moved on: a write ended, a save finished. Wakes the waits below.
void progressed();
// Waits until done() holds, checking again at each progress, or until the time; false when the
// time came first. done is called with a lock held that progressed() takes: it may take locks of
// its own but must not wait.
bool waitUntil(Clock::time_point until, const std::function<bool()>& done);

// Hands every store's latest content to its writer now, without waiting (the session manager's
// call to save before the session may end).
void commit();

// Hands every store's latest content to its writer and waits until all of it, and every Save,
// has ended or failed, or until the deadline; then names on standard error each thing not saved.
// True when everything was saved. Begins quitting if it has not begun. Any thread.
bool finish();

} // namespace platform::QuitSaves
