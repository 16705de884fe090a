#include "shell/QuitPath.h"

#include "platform/MainQueue.h"
#include "platform/QuitSaves.h"

#include <QCoreApplication>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace QuitPath {

namespace {

using platform::QuitSaves::Clock;

// How long the main thread has to take a quit in hand before the saves are made without it.
constexpr std::chrono::milliseconds kMainThreadAnswer { 1000 };
// The process ends this long after the request at the latest: within the bound, with room for
// writing what is left.
constexpr std::chrono::milliseconds kHardEnd = platform::QuitSaves::kBound - std::chrono::milliseconds(500);

// The watcher's wake-up: written by a request (from a signal handler too), read by the watcher.
int g_wake[2] = { -1, -1 };
std::atomic<bool> g_installed { false };

std::mutex g_mutex;
std::condition_variable g_changed;
bool g_mainThreadQuitting = false;

void say(const char* line)
{
    std::fprintf(stderr, "Orvinta: %s\n", line);
}

// Holds the bound from the first request on.
void watch()
{
    pthread_setname_np(pthread_self(), "orvinta.quit");
    char byte;
    for (;;) {
        const auto n = ::read(g_wake[0], &byte, 1);
        if (n == 1)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
    const Clock::time_point requested = Clock::now();
    platform::QuitSaves::begin();
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);

    std::unique_lock lock(g_mutex);
    if (!g_changed.wait_until(lock, requested + kMainThreadAnswer, [] { return g_mainThreadQuitting; })) {
        lock.unlock();
        say("the main thread does not answer; saving and ending without it");
        end(platform::QuitSaves::finish() ? 0 : 1);
    }
    // The main thread ends the process once its saves are done; this is for one held on the way.
    g_changed.wait_until(lock, requested + kHardEnd, [] { return false; });
    lock.unlock();
    say("quitting did not end in time; ending now");
    platform::QuitSaves::finish();
    end(1);
}

} // namespace

void install()
{
    if (g_installed.exchange(true))
        return;
    if (::pipe2(g_wake, O_CLOEXEC) != 0) {
        g_installed = false;
        return;
    }
    // Asleep on its pipe until then: nothing wakes at rest.
    std::thread(watch).detach();
}

void request()
{
    if (!g_installed.load()) {
        QCoreApplication::quit();
        return;
    }
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_wake[1], &byte, 1);
}

void mainThreadQuitting()
{
    request();
    std::lock_guard lock(g_mutex);
    g_mainThreadQuitting = true;
    g_changed.notify_all();
}

int finishSaves(int code)
{
    mainThreadQuitting();
    return platform::QuitSaves::finish() ? code : 1;
}

void end(int code)
{
    // A save that the teardown asked for is written, or named; none is dropped without a word.
    if (!platform::QuitSaves::finish() && code == 0)
        code = 1;
    // Work still running on the background pool, or a queue blocked on a file and left behind,
    // must not run under the statics' destructors.
    std::fflush(nullptr);
    std::_Exit(code);
}

void displayLost()
{
    if (!platform::MainQueue::isMainThread()) {
        request();
        for (;;)
            ::pause();
    }
    static bool ending = false;
    if (!std::exchange(ending, true)) {
        say("the display is gone; saving and ending");
        mainThreadQuitting();
    }
    end(1);
}

} // namespace QuitPath
