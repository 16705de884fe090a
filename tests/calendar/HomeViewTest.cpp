#include "calendar/AgendaEventRow.h"
#include "calendar/CalendarConnectButton.h"
#include "calendar/HomeButtons.h"
#include "calendar/HomeView.h"
#include "calendar/ViewTestSupport.h"
#include "media/AudioView.h"
#include "media/BrightnessView.h"
#include "media/VolumeView.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <mutex>

using calendar_test::at;
using calendar_test::GatedEventStore;
using platform::EventStore;
using testing::orvinta::FakeEventStore;
using testing::orvinta::waitUntil;

namespace {

class HomeViewTest : public calendar_test::ViewTest {
protected:
    QStringList texts(QWidget* box)
    {
        QStringList out;
        for (auto* w : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (auto* row = qobject_cast<AgendaEventRow*>(w))
                out << row->event().title;
            else if (auto* label = qobject_cast<QLabel*>(w))
                out << label->text();
            else if (auto* button = qobject_cast<QPushButton*>(w))
                out << "[" + button->text() + "]";
            else
                out << w->accessibleName();
        }
        return out;
    }

    std::unique_ptr<HomeView> make(EventStore& s)
    {
        calendarAccess = std::make_unique<CalendarAccess>(s, source);
        reminders = std::make_unique<RemindersAccess>(*calendarAccess);
        auto view = std::make_unique<HomeView>(*calendarAccess, *reminders, themes, defaults);
        view->resize(608, 420);
        return view;
    }

    FakeEventStore store;
    std::unique_ptr<CalendarAccess> calendarAccess;
    std::unique_ptr<RemindersAccess> reminders;
};

} // namespace

TEST_F(HomeViewTest, HostsTheNowPlayingVolumeAndBrightnessCards)
{
    auto view = make(store);
    view->show();
    EXPECT_TRUE(view->audioView()->isVisible());
    EXPECT_EQ(view->audioView()->width(), 380);
    EXPECT_TRUE(view->volumeView()->isVisible());
    EXPECT_TRUE(view->brightnessView()->isVisible());
    EXPECT_EQ(view->greeting()->text(), "Good morning, Ada!");
    EXPECT_EQ(view->dateLine()->text(), "Saturday, March 14");
}

TEST_F(HomeViewTest, AFirstLaunchWithoutAccessOffersBothConnections)
{
    auto view = make(store);
    view->show();
    EXPECT_EQ(texts(view->todayContent()), QStringList({ "[Connect Calendar]" }));
    EXPECT_EQ(texts(view->remindersContent()), QStringList({ "[Connect]" }));

    store.eventList = { event("standup", at(london, 2026, 3, 14, 10), at(london, 2026, 3, 14, 10, 15)) };
    view->todayContent()->findChild<CalendarConnectButton*>()->click();
    ASSERT_TRUE(waitUntil([&] { return view->today().size() == 1; }));
    EXPECT_EQ(texts(view->todayContent()), QStringList({ "standup" }));

    store.setStatus(EventStore::EntityType::reminder, EventStore::AuthorizationStatus::denied);
    reminders->refresh();
    EXPECT_EQ(texts(view->remindersContent()), QStringList({ "Reminders access is off" }));
}

TEST_F(HomeViewTest, ShowsTheFirstThreeOfWhatIsLeftOfToday)
{
    grant(store);
    clock->set(at(london, 2026, 3, 14, 14, 5));
    store.eventList = {
        event("lunch", at(london, 2026, 3, 14, 13), at(london, 2026, 3, 14, 14)),
        event("review", at(london, 2026, 3, 14, 15), at(london, 2026, 3, 14, 16)),
        event("gym", at(london, 2026, 3, 14, 18), at(london, 2026, 3, 14, 19)),
        event("call", at(london, 2026, 3, 14, 16), at(london, 2026, 3, 14, 17)),
        event("dinner", at(london, 2026, 3, 14, 20), at(london, 2026, 3, 14, 21)),
        event("holiday", at(london, 2026, 3, 14), at(london, 2026, 3, 15), true),
    };
    store.reminderList = QList<EventStore::Reminder> { { "a", "One", std::nullopt, {} }, { "b", "Two", std::nullopt, {} },
        { "c", "Three", std::nullopt, {} }, { "d", "Four", std::nullopt, {} } };
    auto view = make(store);
    view->show();
    ASSERT_TRUE(waitUntil([&] { return view->today().size() == 5; }));
    EXPECT_EQ(texts(view->todayContent()), QStringList({ "holiday", "review", "call" }));
    ASSERT_TRUE(waitUntil([&] { return reminders->reminders().size() == 4; }));
    EXPECT_EQ(texts(view->remindersContent()), QStringList({ "One", "Two", "Three" }));
    EXPECT_EQ(view->greeting()->text(), "Good afternoon, Ada!");

    store.eventList = { event("lunch", at(london, 2026, 3, 14, 13), at(london, 2026, 3, 14, 14)) };
    store.reminderList = QList<EventStore::Reminder> {};
    view->reload();
    ASSERT_TRUE(waitUntil([&] { return view->today().isEmpty(); }));
    EXPECT_EQ(texts(view->todayContent()), QStringList({ "No more events today" }));
    ASSERT_TRUE(waitUntil([&] { return reminders->reminders().isEmpty(); }));
    EXPECT_EQ(texts(view->remindersContent()), QStringList({ "All clear" }));
}

TEST_F(HomeViewTest, DemoModeShowsTheMeetingLunchAndDemoReminders)
{
    qputenv("ORVINTA_DEMO_CALENDAR", "");
    auto view = make(store);
    view->show();
    ASSERT_TRUE(waitUntil([&] { return view->today().size() == 2; }));
    EXPECT_EQ(texts(view->todayContent()), QStringList({ "Design review", "Team lunch" }));
    EXPECT_EQ(texts(view->remindersContent()), QStringList({ "Send invoice", "Call the bank", "Book flights" }));
    EXPECT_EQ(store.calls, 0);
}

TEST_F(HomeViewTest, AnOlderReadThatReturnsLateIsDropped)
{
    GatedEventStore gated;
    grant(gated);
    auto view = make(gated);
    calendar_test::OpenGatesAtEnd gates { gated };
    const QDateTime first = clock->now();
    view->show();
    clock->advance(60000);
    view->reload();
    ASSERT_TRUE(waitUntil([&] { return gated.startedReads() == 2; }, 30000));
    gated.let(clock->now(), { event("new", at(london, 2026, 3, 14, 11), at(london, 2026, 3, 14, 12)) });
    ASSERT_TRUE(waitUntil([&] { return view->today().size() == 1; }));
    gated.let(first, { event("old-1", at(london, 2026, 3, 14, 11), at(london, 2026, 3, 14, 12)),
                     event("old-2", at(london, 2026, 3, 14, 12), at(london, 2026, 3, 14, 13)) });
    platform::Background::waitForIdle();
    QTest::qWait(50);
    EXPECT_EQ(texts(view->todayContent()), QStringList({ "new" }));
}

TEST_F(HomeViewTest, HeadersSwitchTabs)
{
    auto view = make(store);
    view->show();
    EXPECT_EQ(view->todayHeader()->accessibleName(), "Open Today");
    EXPECT_EQ(view->remindersHeader()->accessibleName(), "Open Reminders");
    QTest::mouseClick(view->todayHeader(), Qt::LeftButton);
    EXPECT_EQ(defaults.stringValue("selected_tab", ""), "calendar");
    QTest::mouseClick(view->remindersHeader(), Qt::LeftButton);
    EXPECT_EQ(defaults.stringValue("selected_tab", ""), "reminders");
}

TEST_F(HomeViewTest, LaunchersFollowTheThemeAndOpenWhatIsInstalled)
{
    workspace->apps[int(platform::Workspace::Role::webBrowser)] = "webby.desktop";
    auto view = make(store);
    view->show();
    const auto& buttons = view->launcherButtons();
    ASSERT_EQ(buttons.size(), 5);
    QStringList names;
    for (auto* b : buttons)
        names << b->text();
    EXPECT_EQ(names, QStringList({ "Browser", "Files", "Terminal", "Editor", "Settings" }));
    EXPECT_EQ(buttons[0]->height(), 28);
    themes.setCurrentTheme(AppTheme::Glass);
    EXPECT_EQ(buttons[0]->theme(), AppTheme::Glass);
    EXPECT_GT(buttons[0]->height(), 34);

    // No terminal installed: nothing starts, and the panel says why.
    EXPECT_FALSE(view->launchProblem()->isVisible());
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->launchProblem()->isVisible(); }));
    EXPECT_TRUE(workspace->launched.isEmpty());
    EXPECT_EQ(view->launchProblem()->text(), "No terminal is installed");
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !view->launchProblem()->isVisible(); }));
    EXPECT_EQ(workspace->launched, QStringList({ "webby.desktop" }));

    // An application that cannot start says so too, until the line times out.
    workspace->apps[int(platform::Workspace::Role::textEditor)] = "broken.desktop";
    workspace->failing << "broken.desktop";
    QTest::mouseClick(buttons[3], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->launchProblem()->isVisible(); }));
    EXPECT_EQ(view->launchProblem()->text(), "The text editor could not start");
    EXPECT_TRUE(waitUntil([&] { return !view->launchProblem()->isVisible(); }, HomeView::kLaunchProblemMs * 3));
}

namespace {

// A workspace whose application lookups wait until let go, as reading a huge or endless desktop
// entry does.
class SlowWorkspace : public testing::orvinta::FakeWorkspace {
public:
    std::optional<QString> application(Role role) override
    {
        std::unique_lock lock(m_mutex);
        m_waiting = true;
        m_wake.wait_for(lock, std::chrono::seconds(20), [&] { return m_released; });
        m_waiting = false;
        return FakeWorkspace::application(role);
    }
    bool launch(const QString& desktopId) override
    {
        std::lock_guard lock(m_mutex);
        m_started << desktopId;
        return true;
    }
    bool waiting()
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }
    QStringList started()
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_waiting = false;
    bool m_released = false;
    QStringList m_started;
};

} // namespace

// Finding the application reads the desktop entries: the click returns at once and the panel
// goes on while that read takes its time.
TEST_F(HomeViewTest, ALauncherLooksForItsApplicationOffTheMainThread)
{
    auto slow = std::make_shared<SlowWorkspace>();
    slow->apps[int(platform::Workspace::Role::webBrowser)] = "webby.desktop";
    platform::Platform::install<platform::Workspace>(slow);
    auto view = make(store);
    view->show();
    QTest::mouseClick(view->launcherButtons()[0], Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return slow->waiting(); })) << "the lookup still runs after the click";
    slow->release();
    ASSERT_TRUE(waitUntil([&] { return !slow->started().isEmpty(); }));
    EXPECT_EQ(slow->started(), QStringList({ "webby.desktop" }));
    EXPECT_FALSE(view->launchProblem()->isVisible());
    platform::Platform::install<platform::Workspace>(workspace);
}

TEST_F(HomeViewTest, TheDateLineFollowsTheUsersLocale)
{
    QLocale::setDefault(QLocale("de_DE"));
    auto view = make(store);
    EXPECT_EQ(view->dateLine()->text(), QString::fromUtf8("Samstag, März 14"));
}
