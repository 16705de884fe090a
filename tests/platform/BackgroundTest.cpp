#include "platform/Background.h"
#include "platform/ChildProcess.h"
#include "platform/RunThenCallback.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using testing::orvinta::waitUntil;

namespace {

// Holds the jobs that wait on it until it is opened (or goes, so no test leaves them stuck).
class Gate {
public:
    ~Gate() { open(); }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_opened.wait(lock, [&] { return m_open; });
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// Long work that never ends (a shortcut that runs for minutes, a read that stalls) takes no slot
// from the pool's short jobs: more stuck long jobs than the pool has threads, and a short job
// still runs, and its answer comes back, while they wait.
TEST(BackgroundTest, StuckLongWorkDelaysNoShortJob)
{
    Gate gate;
    std::atomic<int> started { 0 };
    for (int i = 0; i < 6; ++i)
        platform::Background::startLong([&] {
            ++started;
            gate.wait();
        });
    ASSERT_TRUE(waitUntil([&] { return started == 6; }, 20000));

    QObject context;
    bool answered = false;
    platform::runThenCallback([] { return 42; }, &context, [&](int value) { answered = value == 42; });
    EXPECT_TRUE(waitUntil([&] { return answered; }, 20000)) << "the short job waited behind the long ones";

    // Long work hands its answer back the same way.
    bool longAnswered = false;
    platform::runLongThenCallback([] { return 7; }, &context, [&](int value) { longAnswered = value == 7; });
    EXPECT_TRUE(waitUntil([&] { return longAnswered; }, 20000));

    gate.open();
    platform::Background::waitForIdle();
}

// A child process waited on from a short job (where long work should have gone) costs only that
// job: with more such jobs than the pool has threads, another short job still runs.
TEST(BackgroundTest, AChildWaitedOnInThePoolHoldsNoSlot)
{
    const QString gate = testing::orvinta::homeDir() + "/gate";
    QFile::remove(gate);
    std::atomic<int> started { 0 };
    for (int i = 0; i < 8; ++i)
        platform::Background::start([&] {
            ++started;
            platform::ChildProcess::Request request;
            request.program = "/bin/sh";
            request.arguments = { "-c", "while [ ! -e \"$0\" ]; do sleep 0.05; done", gate };
            request.timeoutMs = 60000;
            platform::ChildProcess::createDefault()->runForOutcome(request);
        });
    ASSERT_TRUE(waitUntil([&] { return started >= 6; }, 20000));

    QObject context;
    bool answered = false;
    platform::runThenCallback([] { return true; }, &context, [&](bool) { answered = true; });
    EXPECT_TRUE(waitUntil([&] { return answered; }, 20000)) << "the short job waited behind the children";

    QFile(gate).open(QIODevice::WriteOnly);
    platform::Background::waitForIdle();
    EXPECT_EQ(started, 8);
}

// A test that waits for idle waits for long work too: objects it uses must outlive it.
TEST(BackgroundTest, WaitingForIdleWaitsForLongWork)
{
    std::atomic<bool> done { false };
    Gate gate;
    platform::Background::startLong([&] {
        gate.wait();
        done = true;
    });
    gate.open();
    platform::Background::waitForIdle();
    EXPECT_TRUE(done);
}

} // namespace
