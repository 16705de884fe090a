#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <map>
#include <memory>
#include <pthread.h>

namespace platform {

SerialQueue::SerialQueue(QString name, std::chrono::milliseconds idleExpiry)
    : m_name(std::move(name))
    , m_idleExpiry(idleExpiry)
{
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void SerialQueue::async(std::function<void()> work)
{
    std::thread gone;
    {
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(work));
        if (!m_running) {
            m_running = true;
            gone = std::move(m_worker);
            m_worker = std::thread([this] { run(); });
        }
    }
    // A worker that went idle has left its loop; it is joined here, outside the lock it may
    // still be letting go of.
    if (gone.joinable())
        gone.join();
    m_wake.notify_one();
}

void SerialQueue::sync(std::function<void()> work)
{
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    async([&] {
        work();
        std::lock_guard lock(doneMutex);
        done = true;
        doneCv.notify_all();
    });
    std::unique_lock lock(doneMutex);
    doneCv.wait(lock, [&] { return done; });
}

void SerialQueue::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_items.empty() && !m_busy; });
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == m_workerId.load();
}

int SerialQueue::pending() const
{
    std::lock_guard lock(m_mutex);
    return int(m_items.size()) + (m_busy ? 1 : 0);
}

void SerialQueue::run()
{
    // Named after its queue, so that a look at the process's threads tells what each is for.
    pthread_setname_np(pthread_self(), m_name.left(kThreadNameLength).toUtf8().constData());
    m_workerId = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A worker left idle goes: a program at rest keeps no threads it does not use.
        const bool woken = m_wake.wait_for(lock, m_idleExpiry, [this] { return m_stopping || !m_items.empty(); });
        if (m_items.empty()) {
            if (m_stopping || !woken) {
                m_workerId = std::thread::id();
                m_running = false;
                m_progress.notify_all();
                return;
            }
            continue;
        }
        auto work = std::move(m_items.front());
        m_items.pop_front();
        m_busy = true;
        lock.unlock();
        work();
        lock.lock();
        m_busy = false;
        ++m_finished;
        m_progress.notify_all();
        if (m_items.empty())
            m_idle.notify_all();
    }
}

bool SerialQueue::stopWithin(std::chrono::milliseconds grace)
{
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
        m_wake.notify_all();
        std::uint64_t finished = m_finished;
        while (m_running) {
            if (m_progress.wait_for(lock, grace) == std::cv_status::timeout) {
                if (m_finished == finished) {
                    m_worker.detach();
                    return false;
                }
                finished = m_finished;
            }
        }
    }
    if (m_worker.joinable())
        m_worker.join();
    return true;
}

namespace {

std::mutex g_namedMutex;
// Deliberately leaked: the map outlives every static that work on the queues may touch.
auto* g_named = new std::map<QString, std::unique_ptr<SerialQueue>>();
std::atomic<bool> g_quitting { false };

} // namespace

// Runs while the application object is being destroyed: each queue finishes what it was given
// (pending saves among it) and its worker stops, so no work runs on after the application
// and the statics it uses are gone. A worker that makes no progress is blocked, and waiting for
// it would hold the quit for good: it is left behind with its queue, which is never freed.
void stopNamedQueues()
{
    g_quitting = true;
    std::map<QString, std::unique_ptr<SerialQueue>> queues;
    {
        std::lock_guard lock(g_namedMutex);
        queues.swap(*g_named);
    }
    // All drain at once, so blocked queues cost one grace between them, not one each.
    for (auto& [name, queue] : queues) {
        std::lock_guard lock(queue->m_mutex);
        queue->m_stopping = true;
        queue->m_wake.notify_all();
    }
    for (auto& [name, queue] : queues) {
        if (!queue->stopWithin(SerialQueue::kQuitGrace)) {
            qWarning("Orvinta: the %s queue is blocked and is left behind", qPrintable(name));
            (void)queue.release();
        }
    }
}

bool SerialQueue::quitting() { return g_quitting.load(std::memory_order_relaxed); }

SerialQueue& SerialQueue::named(const QString& name)
{
    static const bool stopsWithTheApplication = [] {
        qAddPostRoutine(stopNamedQueues);
        return true;
    }();
    Q_UNUSED(stopsWithTheApplication);
    std::lock_guard lock(g_namedMutex);
    auto& q = (*g_named)[name];
    if (!q)
        q = std::make_unique<SerialQueue>(name);
    return *q;
}

} // namespace platform
