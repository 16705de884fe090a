#include "platform/MainQueue.h"
#include "platform/NotificationHub.h"
#include "platform/SerialQueue.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using platform::SerialQueue;

TEST(SerialQueueTest, RunsInOrderOneAtATime)
{
    SerialQueue queue("test.order");
    std::vector<int> seen;
    std::atomic<int> running { 0 };
    std::atomic<bool> overlapped { false };
    // Producers on several threads; each producer's items must keep their own order.
    std::vector<std::thread> producers;
    std::mutex seenMutex;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < 250; ++i) {
                queue.async([&, value = p * 1000 + i] {
                    if (running.fetch_add(1) != 0)
                        overlapped = true;
                    {
                        std::lock_guard lock(seenMutex);
                        seen.push_back(value);
                    }
                    running.fetch_sub(1);
                });
            }
        });
    }
    for (auto& t : producers)
        t.join();
    queue.waitUntilIdle();
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(seen.size(), 1000u);
    int last[4] = { -1, -1, -1, -1 };
    for (int v : seen) {
        EXPECT_GT(v % 1000, last[v / 1000]);
        last[v / 1000] = v % 1000;
    }
}

TEST(SerialQueueTest, SyncWaitsAndKnowsItsThread)
{
    SerialQueue queue("test.sync");
    bool onQueue = false;
    queue.async([] { QThread::msleep(30); });
    queue.sync([&] { onQueue = queue.isCurrent(); });
    EXPECT_TRUE(onQueue);
    EXPECT_FALSE(queue.isCurrent());
    // sync returns as soon as its work is done; the worker may still be winding that item up.
    queue.waitUntilIdle();
    EXPECT_EQ(queue.pending(), 0);
    EXPECT_EQ(&SerialQueue::named("a.b"), &SerialQueue::named("a.b"));
}

namespace {

// The process's threads that carry this name, as the system lists them.
int threadsNamed(const QString& name)
{
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name)
            ++count;
    }
    return count;
}

} // namespace

// An idle worker goes; the next work starts another, on which the queue still knows its thread.
TEST(SerialQueueTest, AnIdleWorkerGoesAndTheNextWorkStartsAnother)
{
    SerialQueue queue("test.expiry", std::chrono::milliseconds(50));
    EXPECT_EQ(threadsNamed("test.expiry"), 0) << "no thread before the first work";
    std::atomic<int> ran { 0 };
    queue.sync([&] { ++ran; });
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return threadsNamed("test.expiry") == 0; }));

    bool onQueue = false;
    queue.async([&] { ++ran; });
    queue.sync([&] { onQueue = queue.isCurrent(); });
    EXPECT_EQ(threadsNamed("test.expiry"), 1);
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(onQueue);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueueTest, DestructionRunsWhatWasQueued)
{
    std::atomic<int> ran { 0 };
    {
        SerialQueue queue("test.drain");
        for (int i = 0; i < 20; ++i)
            queue.async([&] { QThread::msleep(1); ++ran; });
    }
    EXPECT_EQ(ran, 20);
}

TEST(MainQueueTest, WorkFromAnotherThreadRunsOnMain)
{
    bool onMain = false;
    bool done = false;
    std::thread worker([&] {
        platform::MainQueue::async([&] {
            onMain = platform::MainQueue::isMainThread();
            done = true;
        });
    });
    worker.join();
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return done; }));
    EXPECT_TRUE(onMain);
}

TEST(NotificationHubTest, DeliversByNameOnMainUntilContextDies)
{
    auto& hub = platform::NotificationHub::shared();
    int opens = 0;
    auto* context = new QObject;
    hub.observe("OrvintaOpenPanel", context, [&] { ++opens; });
    hub.post("OrvintaOpenPanel");
    hub.post("OrvintaClosePanel");
    std::thread([&] { hub.post("OrvintaOpenPanel"); }).join();
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return opens == 2; }));
    delete context;
    hub.post("OrvintaOpenPanel");
    EXPECT_EQ(opens, 2);
}

// Quitting lets the queues finish the work they were given, but leaves behind a queue whose
// worker is blocked (on a pipe no one writes to) rather than waiting for it for good.
TEST(SerialQueueTest, QuittingLeavesABlockedQueueBehindAndFinishesTheOthers)
{
    const QString dir = testing::orvinta::homeDir() + "/blocked-queue";
    QDir().mkpath(dir);
    const QString pipe = dir + "/pipe";
    const QString done = dir + "/done";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    QProcess program;
    program.start(testing::orvinta::binaryDir() + "/tests/platform/quit_with_blocked_queue", { pipe, done });
    ASSERT_TRUE(program.waitForStarted());
    const bool ended = program.waitForFinished(30000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    ASSERT_TRUE(ended) << "still running 30 s after quitting";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(program.readAllStandardOutput(), "quit\n");
    QFile f(done);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "ran\nran\nran\n");
}
