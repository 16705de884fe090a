#pragma once

#include "platform/Background.h"
#include "platform/EventStore.h"

#include <QHash>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace testing::orvinta {

// An event store with scripted statuses, events and reminders. It counts every call, can fail
// its saves, and completes fetches on a thread of its own (optionally only when released).
class FakeEventStore : public platform::EventStore {
public:
    // Reads and saves on the background pool use the store they were given, as the program's,
    // which lives as long as the program: a test's goes once they are done.
    ~FakeEventStore() override
    {
        platform::Background::waitForIdle();
        joinAll();
    }

    AuthorizationStatus authorizationStatus(EntityType type) override
    {
        ++calls;
        std::lock_guard lock(mutex);
        return statuses.value(int(type), AuthorizationStatus::notDetermined);
    }
    void setStatus(EntityType type, AuthorizationStatus status)
    {
        std::lock_guard lock(mutex);
        statuses[int(type)] = status;
    }

    // What the user answers when asked; the answer arrives on another thread.
    AuthorizationStatus answer = AuthorizationStatus::fullAccess;
    std::atomic<int> requests { 0 };
    std::atomic<int> asksAgain { 0 };
    void requestFullAccess(EntityType type, std::function<void()> done) override
    {
        ++calls;
        ++requests;
        respond(type, std::move(done));
    }
    void askAgain(EntityType type, std::function<void()> done) override
    {
        ++calls;
        ++asksAgain;
        respond(type, std::move(done));
    }

    QList<Event> events(const QDateTime& start, const QDateTime& end) override
    {
        ++calls;
        std::lock_guard lock(mutex);
        ranges.push_back({ start, end });
        return eventList;
    }

    // The fetch completes on its own thread; while holdFetches is set it waits for release().
    bool holdFetches = false;
    void fetchIncompleteReminders(std::function<void(std::optional<QList<Reminder>>)> done) override
    {
        ++calls;
        std::optional<QList<Reminder>> result;
        {
            std::lock_guard lock(mutex);
            result = reminderList;
        }
        std::lock_guard lock(mutex);
        threads.emplace_back([this, done = std::move(done), result] {
            if (holdFetches) {
                std::unique_lock wait(releaseMutex);
                released.wait(wait, [this] { return releasedFetches; });
            }
            done(result);
        });
    }
    void release()
    {
        std::lock_guard lock(releaseMutex);
        releasedFetches = true;
        released.notify_all();
    }

    bool failSaves = false;
    std::vector<QString> completedIds;
    bool completeReminder(const Reminder& reminder) override
    {
        ++calls;
        std::lock_guard lock(mutex);
        completedIds.push_back(reminder.identifier);
        return !failSaves;
    }

    std::optional<QString> defaultList = QStringLiteral("reminders");
    std::optional<QString> defaultReminderList() override
    {
        ++calls;
        return defaultList;
    }

    std::vector<std::pair<QString, QString>> added;
    bool addReminder(const QString& title, const QString& list) override
    {
        ++calls;
        std::lock_guard lock(mutex);
        added.emplace_back(title, list);
        if (failSaves)
            return false;
        if (reminderList)
            reminderList->append({ "new-" + title, title, std::nullopt, {} });
        return true;
    }

    void joinAll()
    {
        release();
        std::vector<std::thread> running;
        {
            std::lock_guard lock(mutex);
            running.swap(threads);
        }
        for (auto& t : running)
            t.join();
    }

    std::atomic<int> calls { 0 };
    std::mutex mutex;
    QHash<int, AuthorizationStatus> statuses;
    QList<Event> eventList;
    std::optional<QList<Reminder>> reminderList = QList<Reminder> {};
    std::vector<std::pair<QDateTime, QDateTime>> ranges;

private:
    void respond(EntityType type, std::function<void()> done)
    {
        std::lock_guard lock(mutex);
        const AuthorizationStatus status = answer;
        threads.emplace_back([this, type, status, done = std::move(done)] {
            setStatus(type, status);
            done();
        });
    }

    std::vector<std::thread> threads;
    std::mutex releaseMutex;
    std::condition_variable released;
    bool releasedFetches = false;
};

} // namespace testing::orvinta
