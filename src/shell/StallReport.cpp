#include "shell/StallReport.h"

#include "platform/QuitSaves.h"
#include "platform/ThreadStack.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <glib.h>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace StallReport {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kStall { 1000 };
// How long the main thread has to hand over its stack.
constexpr std::chrono::milliseconds kStackWait { 500 };
constexpr int kFramesNamed = 16;

// Since when the main thread has been away from its loop; 0 while it waits for events.
std::atomic<Clock::rep> g_awaySince { 0 };
// Counts its returns from the wait, so that two stalls in a row are told apart.
std::atomic<quint64> g_returns { 0 };
// The watcher sleeps without a deadline while the main thread waits: the main thread wakes it.
std::atomic<bool> g_watcherAsleep { false };
std::atomic<bool> g_stopped { false };
std::mutex g_mutex;
std::condition_variable g_wake;
pthread_t g_mainThread;
GPollFunc g_poll = nullptr;

gint pollAndWatch(GPollFD* fds, guint count, gint timeout)
{
    g_awaySince.store(0);
    const gint result = g_poll(fds, count, timeout);
    g_awaySince.store(Clock::now().time_since_epoch().count());
    g_returns.fetch_add(1);
    if (g_watcherAsleep.load()) {
        std::lock_guard lock(g_mutex);
        g_wake.notify_one();
    }
    return result;
}

void report()
{
    const QStringList frames = platform::ThreadStack::describe(platform::ThreadStack::take(g_mainThread, kStackWait));
    const QString where = frames.isEmpty() ? QStringLiteral("(its calls could not be read)")
                                           : QStringList(frames.mid(0, kFramesNamed)).join(QStringLiteral(" < "));
    std::fprintf(stderr, "%s for over %lld s, in: %s\n", kLineStart, static_cast<long long>(kStall.count() / 1000),
        qUtf8Printable(where));
    std::fflush(stderr);
}

void watch()
{
    pthread_setname_np(pthread_self(), "orvinta.stalls");
    std::unique_lock lock(g_mutex);
    while (!g_stopped.load()) {
        if (g_awaySince.load() == 0) {
            g_watcherAsleep.store(true);
            g_wake.wait(lock, [] { return g_awaySince.load() != 0 || g_stopped.load(); });
            g_watcherAsleep.store(false);
            continue;
        }
        const Clock::rep since = g_awaySince.load();
        const quint64 returns = g_returns.load();
        const Clock::time_point stalledAt = Clock::time_point(Clock::duration(since)) + kStall;
        g_wake.wait_until(lock, stalledAt, [] { return g_stopped.load(); });
        if (g_stopped.load() || g_returns.load() != returns || g_awaySince.load() == 0 || Clock::now() < stalledAt)
            continue;
        lock.unlock();
        report();
        lock.lock();
        // One line a stall: the next comes after the main thread has been back to its loop.
        g_watcherAsleep.store(true);
        g_wake.wait(lock, [&] { return g_returns.load() != returns || g_stopped.load(); });
        g_watcherAsleep.store(false);
    }
}

} // namespace

void installIfRequested()
{
    if (qEnvironmentVariable("ORVINTA_REPORT_STALLS") == QLatin1String("1"))
        install();
}

void install()
{
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib")) {
        std::fprintf(stderr, "Orvinta: the stall report needs GLib's event loop; it is off\n");
        return;
    }
    g_mainThread = pthread_self();
    platform::ThreadStack::prepare();
    GMainContext* context = g_main_context_default();
    g_poll = g_main_context_get_poll_func(context);
    g_main_context_set_poll_func(context, pollAndWatch);
    // Waits on quitting are bounded by the quit itself.
    platform::QuitSaves::onBegin([] {
        g_stopped.store(true);
        std::lock_guard lock(g_mutex);
        g_wake.notify_all();
    });
    std::thread(watch).detach();
}

} // namespace StallReport
