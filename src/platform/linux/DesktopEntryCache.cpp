#include "platform/linux/DesktopEntryCache.h"

#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

#include <QList>
#include <QPointer>
#include <mutex>

namespace platform {

struct DesktopEntryCache::State {
    Read read;
    std::mutex mutex;
    std::shared_ptr<const DesktopEntries> entries;
    bool reading = false;
    // Main thread only: who waits for the entries, in the order they asked. The entries go to all
    // of them before anyone who asks later, so answers keep the order of the questions.
    QList<QPair<QPointer<QObject>, std::function<void(const DesktopEntries&)>>> waiting;
};

DesktopEntryCache::DesktopEntryCache(Read read)
    : m_state(std::make_shared<State>())
{
    m_state->read = read ? std::move(read) : Read([] { return DesktopEntries(); });
}

std::shared_ptr<const DesktopEntries> DesktopEntryCache::ifRead() const
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->entries)
            return m_state->entries;
    }
    start();
    return nullptr;
}

void DesktopEntryCache::whenRead(QObject* context, std::function<void(const DesktopEntries&)> then) const
{
    std::shared_ptr<const DesktopEntries> entries;
    {
        std::lock_guard lock(m_state->mutex);
        entries = m_state->entries;
    }
    if (entries && m_state->waiting.isEmpty()) {
        then(*entries);
        return;
    }
    m_state->waiting.append({ context, std::move(then) });
    start();
}

void DesktopEntryCache::start() const
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->entries || m_state->reading)
            return;
        m_state->reading = true;
    }
    // Its own queue: a long read holds up no other work, and quitting leaves it behind.
    SerialQueue::named(QStringLiteral("orvinta.apps")).async([state = m_state] {
        auto entries = std::make_shared<const DesktopEntries>(state->read());
        {
            std::lock_guard lock(state->mutex);
            state->entries = entries;
            state->reading = false;
        }
        MainQueue::async([state, entries] {
            // Whoever an answer calls may ask again: that one waits its turn behind these.
            while (!state->waiting.isEmpty()) {
                auto [context, then] = state->waiting.takeFirst();
                if (context)
                    then(*entries);
            }
        });
    });
}

} // namespace platform
