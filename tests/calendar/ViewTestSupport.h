#pragma once

#include "app/ThemeManager.h"
#include "calendar/CalendarAccess.h"
#include "calendar/CalendarTestSupport.h"
#include "calendar/RemindersAccess.h"
#include "platform/Background.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeEventStore.h"
#include "support/fakes/FakeSystemLevels.h"
#include "support/fakes/FakeWorkspace.h"

#include <QLocale>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace calendar_test {

// An event store that, as a real one, gives only the events that overlap the range asked.
class RangedEventStore : public testing::orvinta::FakeEventStore {
public:
    QList<Event> events(const QDateTime& start, const QDateTime& end) override
    {
        QList<Event> out;
        for (const Event& e : FakeEventStore::events(start, end))
            if (e.start < end && (e.end > start || e.start >= start))
                out << e;
        return out;
    }
};

// An event store whose event reads wait until the test lets the read of their range's start
// through, so reads can be made to come back in any order.
class GatedEventStore : public testing::orvinta::FakeEventStore {
public:
    QList<Event> events(const QDateTime& start, const QDateTime&) override
    {
        std::unique_lock lock(gateMutex);
        ++started;
        opened.wait(lock, [&] { return all || open.contains(start); });
        return open.value(start);
    }
    // Lets the read from start return events.
    void let(const QDateTime& start, QList<Event> events)
    {
        std::lock_guard lock(gateMutex);
        open.insert(start, std::move(events));
        opened.notify_all();
    }
    int startedReads()
    {
        std::lock_guard lock(gateMutex);
        return started;
    }
    // Lets every read through, now and later.
    void openAll()
    {
        std::lock_guard lock(gateMutex);
        all = true;
        opened.notify_all();
    }

private:
    std::mutex gateMutex;
    std::condition_variable opened;
    QHash<QDateTime, QList<Event>> open;
    bool all = false;
    int started = 0;
};

// Declared after the views of a test: lets every gated read finish before they go, also when
// the test stops early.
struct OpenGatesAtEnd {
    GatedEventStore& store;
    ~OpenGatesAtEnd()
    {
        store.openAll();
        platform::Background::waitForIdle();
    }
};

// Everything the calendar views need, faked, in London with Monday first and en_GB texts.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv("ORVINTA_DEMO_CALENDAR");
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        clock->set(at(london, 2026, 3, 14, 9, 30));
        platform::Platform::install<platform::Clock>(clock);
        platform::Platform::install<platform::Workspace>(workspace);
        platform::Platform::install<platform::OutputVolume>(output);
        platform::Platform::install<platform::Backlight>(backlight);
    }
    void TearDown() override
    {
        // Reads still running in the background use the holders of this test.
        platform::Background::waitForIdle();
        QLocale::setDefault(QLocale::c());
        qunsetenv("ORVINTA_DEMO_CALENDAR");
    }

    void grant(testing::orvinta::FakeEventStore& s)
    {
        s.setStatus(platform::EventStore::EntityType::event, platform::EventStore::AuthorizationStatus::fullAccess);
        s.setStatus(platform::EventStore::EntityType::reminder, platform::EventStore::AuthorizationStatus::fullAccess);
    }

    platform::EventStore::Event event(const QString& id, const QDateTime& start, const QDateTime& end, bool allDay = false)
    {
        return { id, id, start, end, allDay };
    }

    platform::Calendar london = calendar();
    CalendarAccess::CalendarSource source = [this] { return london; };
    std::shared_ptr<testing::orvinta::FakeClock> clock = std::make_shared<testing::orvinta::FakeClock>();
    std::shared_ptr<testing::orvinta::FakeWorkspace> workspace = std::make_shared<testing::orvinta::FakeWorkspace>();
    std::shared_ptr<testing::orvinta::FakeOutputVolume> output = std::make_shared<testing::orvinta::FakeOutputVolume>();
    std::shared_ptr<testing::orvinta::FakeBacklight> backlight = std::make_shared<testing::orvinta::FakeBacklight>();
    QTemporaryDir dir;
    platform::Defaults defaults { dir.filePath("settings.json") };
    ThemeManager themes { defaults };
};

} // namespace calendar_test
