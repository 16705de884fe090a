// The wait for what is due at quit, made from a thread other than the main one, as the quit's
// backstop makes it while the main thread is held. Quitting is once per process: CTest runs each
// test in a process of its own.
#include "platform/Background.h"
#include "platform/Defaults.h"
#include "platform/JsonFileStore.h"
#include "platform/QuitSaves.h"
#include "platform/SerialQueue.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using platform::QuitSaves::finish;

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds whatever waits on it until it is let go: a disk that stalls, a save that takes its time.
class Gate {
public:
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_open.wait(lock, [this] { return m_isOpen; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_isOpen = true;
        m_open.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_open;
    bool m_isOpen = false;
};

// Runs finish on a thread of its own while the main thread waits for it without turning its
// loop: nothing that needs the main thread can help.
bool finishWithoutTheMainThread()
{
    bool saved = false;
    std::thread([&] { saved = finish(); }).join();
    return saved;
}

} // namespace

// A store's change still within its delay, a setting not written yet and a save still running on
// the background pool: quitting writes and waits for all of them, with the main thread held.
TEST(QuitSavesTest, WhatIsDueIsSavedWithoutTheMainThread)
{
    QTemporaryDir dir;
    platform::JsonFileStore notes(dir.filePath("notes.json"), "Notes");
    notes.stage([] { return QJsonDocument(QJsonArray { "typed just before" }); });
    platform::Defaults settings(dir.filePath("settings.json"));
    settings.setString("selected_tab", "notes");
    platform::Background::save("the new reminder “Buy milk”", [path = dir.filePath("reminder.ics")] {
        QThread::msleep(300);
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("BEGIN:VCALENDAR") > 0;
    });
    ASSERT_FALSE(QFile::exists(dir.filePath("notes.json")));

    testing::internal::CaptureStderr();
    EXPECT_TRUE(finishWithoutTheMainThread());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(contents(dir.filePath("notes.json")).contains("typed just before"));
    EXPECT_TRUE(contents(dir.filePath("settings.json")).contains("\"selected_tab\": \"notes\""));
    EXPECT_EQ(contents(dir.filePath("reminder.ics")), "BEGIN:VCALENDAR");
}

// A store writer that does not move on (a stalled disk) and a save that does not end hold the
// quit no longer than its bound, and each is named; a save that failed while quitting is named
// too. Once quitting has begun, a change is written at once.
TEST(QuitSavesTest, WhatCannotBeSavedInTimeIsNamedAndHoldsNothing)
{
    QTemporaryDir dir;
    platform::QuitSaves::begin();
    testing::internal::CaptureStderr();
    auto stalled = std::make_shared<Gate>();
    platform::SerialQueue::named("orvinta.store").async([stalled] { stalled->wait(); });
    platform::JsonFileStore notes(dir.filePath("notes.json"), "Notes");
    notes.save(QJsonDocument(QJsonArray { "stuck behind the stalled disk" }));
    auto slow = std::make_shared<Gate>();
    platform::Background::save("the new reminder “Call the bank”", [slow] {
        slow->wait();
        return true;
    });
    platform::Background::save("the reminder “Buy milk” marked completed", [] { return false; });

    // It comes back, with what it could not save named, though a queue and a save never end.
    EXPECT_FALSE(finishWithoutTheMainThread());
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(said.contains("Orvinta: Notes could not be saved to " + dir.filePath("notes.json") + "; the latest changes are lost"))
        << said.toStdString();
    EXPECT_TRUE(said.contains("Orvinta: the new reminder “Call the bank” could not be saved before the program ended; it is lost"))
        << said.toStdString();
    EXPECT_TRUE(said.contains("Orvinta: the reminder “Buy milk” marked completed could not be saved before the program ended; it is lost"))
        << said.toStdString();
    EXPECT_EQ(said.count("Call the bank"), 1);

    // Let go, the writer writes what it holds; a setting changed now needs no timer.
    stalled->open();
    slow->open();
    platform::Defaults settings(dir.filePath("settings.json"));
    settings.setBool("clip_paused", true);
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return contents(dir.filePath("notes.json")).contains("stuck behind"); }, 10000));
    // Without turning the main thread's loop, where the save's timer would run.
    for (int i = 0; i < 1000 && settings.hasUnsavedChanges(); ++i)
        QThread::msleep(10);
    EXPECT_FALSE(settings.hasUnsavedChanges());
}
