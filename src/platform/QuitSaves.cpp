/*
 * Brings saving to an end within a bound when the program quits. begin fixes one deadline and runs
 * the hooks, commit hands the stores' content to their writers, and finish sleeps in waitUntil
 * until the stores have settled and no Save is registered, then names what is left. Separate
 * mutexes guard the quit state, the running saves and the wakeups. The check made by finish takes
 * the saves lock while the progress lock is held, so progressed must not be called with the saves
 * lock held.
 */
#include "platform/QuitSaves.h"

#include "platform/Defaults.h"
#include "platform/JsonFileStore.h"
#include "platform/SaveProblems.h"

#include <QSet>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace platform::QuitSaves {

namespace {

// Leaked, like everything here: saves may end while the statics are being destroyed.
struct Quit {
    std::mutex mutex;
    bool begun = false;
    Clock::time_point deadline = Clock::time_point::max();
    std::vector<std::function<void()>> hooks;
};
Quit& quit()
{
    static auto* q = new Quit();
    return *q;
}
// Read without the lock on every save's way; set once.
std::atomic<bool> g_begun { false };

struct Saves {
    std::mutex mutex;
    quint64 next = 0;
    std::map<quint64, QString> running;
    // Named already, so that two finishes (the main thread's and the backstop's) name each once.
    QSet<quint64> named;
};
Saves& saves()
{
    static auto* s = new Saves();
    return *s;
}

struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
};
Progress& progress()
{
    static auto* p = new Progress();
    return *p;
}

void nameUnsaved(const QString& what)
{
    SaveProblems::shared().notSavedBeforeTheEnd(what);
}

} // namespace

void begin()
{
    std::vector<std::function<void()>> hooks;
    {
        Quit& q = quit();
        std::lock_guard lock(q.mutex);
        if (q.begun)
            return;
        q.begun = true;
        q.deadline = Clock::now() + kSaveBound;
        // Copied so that the hooks run without the lock: one that calls deadline() or onBegin()
        // takes this same mutex.
        hooks = q.hooks;
    }
    // Set after the deadline is stored, so a thread that sees begun() true also gets the real
    // deadline.
    g_begun = true;
    for (const auto& hook : hooks)
        hook();
    // A wait for progress re-reads the deadline.
    progressed();
}

bool begun()
{
    return g_begun.load();
}

Clock::time_point deadline()
{
    Quit& q = quit();
    std::lock_guard lock(q.mutex);
    return q.deadline;
}

void onBegin(std::function<void()> hook)
{
    {
        Quit& q = quit();
        std::lock_guard lock(q.mutex);
        // Decided under the lock with which begin copies the list: a hook is either in that copy
        // or run below, not both and not neither.
        if (!q.begun) {
            q.hooks.push_back(std::move(hook));
            return;
        }
    }
    hook();
}

Save::Save(QString what)
{
    Saves& s = saves();
    std::lock_guard lock(s.mutex);
    m_id = ++s.next;
    s.running.emplace(m_id, std::move(what));
}

Save::~Save()
{
    QString what;
    bool name = false;
    {
        Saves& s = saves();
        std::lock_guard lock(s.mutex);
        const auto it = s.running.find(m_id);
        what = it->second;
        s.running.erase(it);
        // A save that failed while the program quits has no one left to tell but standard error.
        name = !m_succeeded && begun() && !s.named.contains(m_id);
        if (name)
            s.named.insert(m_id);
    }
    if (name)
        nameUnsaved(what);
    // Comes after the entry is erased, so that a woken finish finds it gone.
    progressed();
}

void Save::succeeded()
{
    m_succeeded = true;
}

void progressed()
{
    Progress& p = progress();
    // Without the lock a wakeup could fall between a waiter's check and its sleep, and be lost.
    std::lock_guard lock(p.mutex);
    p.changed.notify_all();
}

bool waitUntil(Clock::time_point until, const std::function<bool()>& done)
{
    Progress& p = progress();
    std::unique_lock lock(p.mutex);
    return p.changed.wait_until(lock, until, done);
}

void commit()
{
    JsonFileStore::commitAll();
    Defaults::commitAll();
}

bool finish()
{
    begin();
    commit();
    waitUntil(deadline(), [] {
        if (!JsonFileStore::allSettled() || !Defaults::allSettled())
            return false;
        Saves& s = saves();
        std::lock_guard lock(s.mutex);
        return s.running.empty();
    });
    bool saved = JsonFileStore::reportUnsaved();
    // reportUnsaved stands before `saved` so that it runs even when a JSON store has already
    // failed.
    saved = Defaults::reportUnsaved() && saved;
    std::vector<QString> unfinished;
    {
        Saves& s = saves();
        std::lock_guard lock(s.mutex);
        for (const auto& [id, what] : s.running) {
            if (!s.named.contains(id)) {
                // Marked under the lock before it is printed, so a save that fails after this is
                // not named again by its destructor.
                s.named.insert(id);
                unfinished.push_back(what);
            }
        }
        // Saves that failed earlier in the quit are no longer running but stay in `named`, and so
        // still make the result false.
        saved = saved && s.running.empty() && s.named.isEmpty();
    }
    for (const QString& what : unfinished)
        nameUnsaved(what);
    return saved;
}

} // namespace platform::QuitSaves
