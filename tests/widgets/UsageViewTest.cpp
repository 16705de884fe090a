/*
 * Shows a screen-time view over stored or freshly counted usage and checks its total, caption,
 * rows and week chart. The fixture installs a fake clock, idle time and workspace, and show()
 * stores the given JSON, builds the service on it and then the view on the service. The clock
 * stands at a fixed Saturday noon, so the dates in the stored data fall on known days of the
 * chart. Fixed locale and time zone keep day names and day limits the same on any machine.
 */
#include "app/PanelStyle.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeIdleTime.h"
#include "support/fakes/FakeWorkspace.h"
#include "widgets/ElidingLabel.h"
#include "widgets/ScreenTimeService.h"
#include "widgets/UsageView.h"
#include "widgets/WeekChart.h"

#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <gtest/gtest.h>
#include <limits>

using testing::orvinta::FakeClock;
using testing::orvinta::FakeIdleTime;
using testing::orvinta::FakeWorkspace;
using Rows = QList<QPair<QString, QString>>;

namespace {

const QTimeZone kBerlin("Europe/Berlin");

class UsageViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale("en_US"));
        platform::Platform::install<platform::Clock>(clock);
        platform::Platform::install<platform::IdleTime>(idle);
        platform::Platform::install<platform::Workspace>(workspace);
        // Saturday 14 March 2026, noon in Berlin.
        clock->set(QDateTime(QDate(2026, 3, 14), QTime(12, 0), kBerlin));
    }
    // Fakes and default locale are process-wide, so both are put back for the tests that follow.
    void TearDown() override
    {
        platform::Platform::install<platform::Clock>(nullptr);
        platform::Platform::install<platform::IdleTime>(nullptr);
        platform::Platform::install<platform::Workspace>(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    // The data must be stored before the service is built on it. The view works on a reference to
    // the service, which the fixture owns; a second call in one test would replace the service
    // under the first view.
    std::unique_ptr<UsageView> show(const QByteArray& stored = {})
    {
        if (!stored.isEmpty())
            defaults.setData("screentime_v1", stored);
        service = std::make_unique<ScreenTimeService>(defaults, kBerlin);
        auto view = std::make_unique<UsageView>(*service);
        PanelStyle::apply(view.get(), AppTheme::Minimal);
        view->resize(480, 200);
        view->show();
        return view;
    }

    platform::Defaults defaults { testing::orvinta::freshPath("usage") };
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeIdleTime> idle = std::make_shared<FakeIdleTime>();
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    // Declared last and so destroyed first, while the defaults it was built on still exist.
    std::unique_ptr<ScreenTimeService> service;
};

} // namespace

// Seconds are cut, not rounded, to whole minutes, and negative values and NaN become 0m. Huge
// values stop at the largest signed 64-bit count: 9223372036854775807 s are 2562047788015215 h and
// 1807 s, hence 30m.
TEST(UsageViewFmtTest, Durations)
{
    const std::pair<double, const char*> cases[] = {
        { 0, "0m" }, { 59, "0m" }, { 59.9, "0m" }, { 60, "1m" }, { 3599, "59m" }, { 3600, "1h 0m" }, { 36300, "10h 5m" },
        { 43'500, "12h 5m" }, { 360'000, "100h 0m" },
        { -1, "0m" }, { std::numeric_limits<double>::quiet_NaN(), "0m" }, { -std::numeric_limits<double>::infinity(), "0m" },
        { std::numeric_limits<double>::infinity(), "2562047788015215h 30m" }, { 1e300, "2562047788015215h 30m" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(UsageView::fmt(seconds), QString::fromUtf8(text)) << seconds;
}

TEST_F(UsageViewTest, AnEmptyDay)
{
    auto view = show();
    EXPECT_EQ(view->totalLabel()->text(), "0m");
    EXPECT_EQ(view->captionLabel()->fullText(), "Today");
    EXPECT_TRUE(view->rows().isEmpty());
    EXPECT_TRUE(view->emptyLabel()->isVisible());
    EXPECT_EQ(view->emptyLabel()->text(), "Collecting… check back in a minute.");
    // The chart holds its seven days even when there is no data; their bars just have no height.
    ASSERT_EQ(view->chart()->days().size(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(view->chart()->barRect(i).height(), 0) << i;
}

TEST_F(UsageViewTest, TodayListsTheTopFive)
{
    auto view = show(R"({"2026-03-14": {"Editor": 7200, "Mail": 600, "Chat": 3599, "Files": 59, "Music": 36300, "Terminal": 30},
                        "2026-03-13": {"Browser": 90000}})");
    // All six apps add up to 47788 s, 13 h 16 min 28 s, including Terminal, which the list of five
    // cuts off. Adding the rows as shown would give just 13h 14m, so the sum is made in seconds.
    EXPECT_EQ(view->totalLabel()->text(), "13h 16m");
    EXPECT_EQ(view->captionLabel()->fullText(), "Today · most used Music");
    EXPECT_EQ(view->rows(), (Rows { { "Music", "10h 5m" }, { "Editor", "2h 0m" }, { "Chat", "59m" }, { "Mail", "10m" }, { "Files", "0m" } }));
    EXPECT_FALSE(view->emptyLabel()->isVisible());
}

TEST_F(UsageViewTest, TheWeekKeepsTodaysTotal)
{
    auto view = show(R"({"2026-03-14": {"Editor": 600}, "2026-03-13": {"Browser": 90000}, "2026-03-07": {"Old": 999999}})");
    // The second button switches to the week and the first one back to today.
    view->findChildren<QPushButton*>().at(1)->click();
    ASSERT_TRUE(view->showWeek());
    EXPECT_EQ(view->totalLabel()->text(), "10m");
    EXPECT_EQ(view->captionLabel()->fullText(), "Today · most used Browser");
    // The week runs from 8 to 14 March, so the entry of 7 March stays out despite being the
    // largest.
    EXPECT_EQ(view->rows(), (Rows { { "Browser", "25h 0m" }, { "Editor", "10m" } }));
    view->findChildren<QPushButton*>().at(0)->click();
    EXPECT_EQ(view->rows(), (Rows { { "Editor", "10m" } }));
}

TEST_F(UsageViewTest, TodaysBarIsTheOnlyWhiteOne)
{
    auto view = show(R"({"2026-03-14": {"Editor": 3600}, "2026-03-13": {"Editor": 7200}, "2026-03-09": {"Editor": 1800}})");
    WeekChart* chart = view->chart();
    QStringList names;
    for (const WeekChart::Day& d : chart->days())
        names << QLocale().dayName(d.date.dayOfWeek(), QLocale::NarrowFormat);
    // Sunday 8 March comes first and today last, so index 5 is 13 March and index 1 is Monday 9
    // March.
    EXPECT_EQ(names, (QStringList { "S", "M", "T", "W", "T", "F", "S" }));

    QImage picture(chart->size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    chart->render(&picture);
    auto centre = [&](int i) { return picture.pixelColor(chart->barRect(i).center().toPoint()); };
    EXPECT_EQ(centre(6), QColor(Qt::white)) << "today";
    // 0.3 × 255 is 76.5 over the black background.
    EXPECT_NEAR(centre(5).red(), 77, 3) << "yesterday, white at 0.3";
    EXPECT_NEAR(centre(1).red(), 77, 3);
    // Heights follow the time: yesterday's 2 h are twice today's hour.
    EXPECT_NEAR(chart->barRect(5).height(), 2 * chart->barRect(6).height(), 0.01);
    for (int i : { 0, 2, 3, 4 })
        EXPECT_EQ(chart->barRect(i).height(), 0) << i;
}

TEST_F(UsageViewTest, RedrawsAfterACountedSample)
{
    auto view = show();
    // The app in front must be set before the ticks, which credit their time to it.
    workspace->front = platform::RunningApp { std::nullopt, "Editor" };
    // The test does not move the clock between ticks, so the minute comes from the number of
    // ticks: twelve must add at least 60 s. Nothing is called on the view before the checks; it
    // has to follow the service by itself.
    for (int i = 0; i < 12; ++i)
        service->tick();
    EXPECT_EQ(view->totalLabel()->text(), "1m");
    EXPECT_EQ(view->rows(), (Rows { { "Editor", "1m" } }));
    EXPECT_FALSE(view->emptyLabel()->isVisible());
}
