#pragma once

#include "app/ThemeManager.h"
#include "calendar/CalendarAccess.h"
#include "calendar/CalendarTestSupport.h"
#include "calendar/RemindersAccess.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeEventStore.h"
#include "support/fakes/FakeSystemLevels.h"
#include "support/fakes/FakeWorkspace.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gmock/gmock.h>
#include <map>

namespace calendar_test {

// An event store whose event reads wait until the test lets each one through, so reads can be
// made to come back in any order.
class GatedEventStore : public testing::orvinta::FakeEventStore {
public:
    QList<Event> events(const QDateTime& start, const QDateTime& end) override
    {
        int ticket;
        {
            std::lock_guard lock(gateMutex);
            ticket = started++;
        }
        std::unique_lock lock(gateMutex);
        opened.wait(lock, [&] { return open.count(ticket) > 0; });
        QList<Event> out = open[ticket];
        (void)start;
        (void)end;
        return out;
    }
    // Lets read number ticket (from 0) return events.
    void let(int ticket, QList<Event> events)
    {
        std::lock_guard lock(gateMutex);
        open[ticket] = std::move(events);
        opened.notify_all();
    }
    int startedReads()
    {
        std::lock_guard lock(gateMutex);
        return started;
    }

private:
    std::mutex gateMutex;
    std::condition_variable opened;
    std::map<int, QList<Event>> open;
    int started = 0;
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
        QThreadPool::globalInstance()->waitForDone();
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
