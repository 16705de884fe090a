/*
 * Checks what the weather view shows: its prompt, the readings in both units, the hourly strip,
 * the week list and the mark on an outdated report. The first two tests call static helpers for
 * hour texts and bar ranges. The others show a real view on a real model, fed by a fake location
 * service and a loopback server, and find its widgets by object name. Clicks and stored settings
 * go in, and label texts, visibility and geometry come out. Showing the view starts a refresh if
 * one is due, so hiding and showing it again stands for a new appearance.
 */
#include "app/OutdatedMark.h"
#include "platform/Defaults.h"
#include "platform/Location.h"
#include "platform/Platform.h"
#include "support/DBusSession.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeGeoClue.h"
#include "widgets/CapsuleTextButton.h"
#include "widgets/WeatherView.h"
#include "widgets/WeatherViewModel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

using Reply = testing::orvinta::LoopbackHttpServer::Reply;
using testing::orvinta::DBusSession;
using testing::orvinta::FakeGeoClue;
using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

TEST(WeatherViewTest, HourTexts)
{
    // Hours 0 and 12 both read as 12, told apart by am and pm; 13 becomes 1pm. "7a" is no whole
    // number and stays as it is, while "-3" is one and takes am.
    const std::pair<const char*, const char*> cases[] = {
        { "00", "12am" }, { "12", "12pm" }, { "23", "11pm" }, { "07", "7am" }, { "13", "1pm" }, { "7a", "7a" }, { "-3", "-3am" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(WeatherView::hourText(in), out) << in;
}

TEST(WeatherViewTest, WeekBarsShareOneScale)
{
    using Range = QPair<double, double>;
    const QList<DayPoint> week { { "Today", 10, 20, 0, 0 }, { "Sat", 0, 10, 0, 0 }, { "Sun", 15, 15, 0, 0 } };
    // The scale runs from the week's lowest low to its highest high, here 0 to 20. Today's 10 to
    // 20 becomes 0.5 to 1.0, and Sunday's single 15 becomes 0.75 at both ends. The extra
    // parentheses keep the commas in the list from splitting the macro's arguments.
    EXPECT_EQ(WeatherView::barRanges(week), (QList<Range> { { 0.5, 1.0 }, { 0.0, 0.5 }, { 0.75, 0.75 } }));
    const QList<DayPoint> flat { { "Today", 5, 5, 0, 0 }, { "Sat", 5, 5, 0, 0 } };
    // With one temperature all week the scale has no width to divide by, so the bars fill the
    // whole range.
    EXPECT_EQ(WeatherView::barRanges(flat), (QList<Range> { { 0.0, 1.0 }, { 0.0, 1.0 } }));
    EXPECT_TRUE(WeatherView::barRanges({}).isEmpty());
}

namespace {

// Ten hours make the strip wider than the view, which the wheel test needs. The daily chances of
// 19 and 20 sit on either side of the limit for showing rain in the week list.
const QByteArray kForecast = R"({"current":{"temperature_2m":21.4,"apparent_temperature":19.6,"relative_humidity_2m":64,
    "wind_speed_10m":10,"precipitation":0,"weather_code":61,"is_day":1},
  "hourly":{"time":["2025-03-14T15:00","2025-03-14T16:00","2025-03-14T17:00","2025-03-14T18:00","2025-03-14T19:00",
                    "2025-03-14T20:00","2025-03-14T21:00","2025-03-14T22:00","2025-03-14T23:00","2025-03-15T00:00"],
            "temperature_2m":[21,20,19,18,17,16,15,14,13,12],"weather_code":[61,61,3,3,2,1,0,0,0,0],
            "precipitation_probability":[40,0,0,0,0,0,0,0,0,0]},
  "daily":{"time":["2025-03-14","2025-03-15","2025-03-16"],"temperature_2m_max":[22,18,20],"temperature_2m_min":[11,9,12],
           "weather_code":[61,3,0],"precipitation_probability_max":[19,20,0]}})";

class WeatherViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With no unit stored, the view takes it from the locale, and en_US gives Fahrenheit. It
        // is set before the view is built.
        QLocale::setDefault(QLocale("en_US"));
        defaults = std::make_unique<platform::Defaults>(testing::orvinta::freshPath("weatherview"));
        defaults->setString("weather_base_url", server.url("/").toString());
        defaults->setString("geocode_base_url", "");
        server.route("/v1/forecast", { 200, kForecast, "application/json", 0, {} });
        geoclue = std::make_unique<FakeGeoClue>(bus.connection("geoclue"));
        ASSERT_TRUE(geoclue->start());
        location = std::make_unique<platform::Location>(bus.connection("app"), *defaults, "com.orvinta.Orvinta");
        model = std::make_unique<WeatherViewModel>(*location, *defaults);
        model->setSettingsOpener([] { return true; });
        view = std::make_unique<WeatherView>(*model, *defaults);
        // A fixed size, because the strip test measures positions and scrolling.
        view->resize(640, 200);
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    void loadReport()
    {
        // Has to come before the request, since the fake sends its position on starting.
        geoclue->fixOnStart = true;
        model->requestAccess();
        ASSERT_TRUE(waitUntil([&] { return model->report().has_value(); }));
        // Leaves the view a moment to take up the report and lay itself out before widgets are
        // measured.
        waitUntil([] { return false; }, 50);
    }
    // The name must belong to a label in the view, as the result of the search is used without a
    // check.
    QString text(const char* name) const { return view->findChild<QLabel*>(name)->text(); }
    CapsuleTextButton* button(const char* name) const { return view->findChild<CapsuleTextButton*>(name); }
    QList<QWidget*> items(const char* name) const
    {
        QList<QWidget*> out;
        // findChildren follows the order of the child lists, which lets the tests take the first
        // item as the first hour or day.
        for (QWidget* w : view->findChildren<QWidget*>(name))
            out << w;
        return out;
    }
    QStringList labelsOf(QWidget* w) const
    {
        QStringList out;
        // Leaves out labels that show just a picture. An empty label without a picture stays in
        // the list as "", so a missing chance of rain can be checked by its place.
        for (QLabel* l : w->findChildren<QLabel*>())
            if (!l->text().isEmpty() || l->pixmap().isNull())
                out << l->text();
        return out;
    }

    // Declared in order of dependence: C++ destroys in reverse, so the view goes before its model,
    // and the model before the location and defaults it was built on.
    DBusSession bus;
    LoopbackHttpServer server;
    std::unique_ptr<platform::Defaults> defaults;
    std::unique_ptr<FakeGeoClue> geoclue;
    std::unique_ptr<platform::Location> location;
    std::unique_ptr<WeatherViewModel> model;
    std::unique_ptr<WeatherView> view;
};

} // namespace

TEST_F(WeatherViewFixture, PromptButtonFollowsTheAccessState)
{
    view->show();
    // Asked for only once the bus has said there is a service to grant it.
    ASSERT_TRUE(waitUntil([&] { return button("access")->isVisible(); }));
    EXPECT_EQ(button("access")->text(), "Grant Access");
    // Set before the click, so the fake refuses this very request.
    geoclue->denyStart = true;
    button("access")->click();
    ASSERT_TRUE(waitUntil([&] { return button("access")->text() == "Open Settings"; }));
    EXPECT_TRUE(button("access")->isVisible());
}

// No location service on the bus: from the first appearance, without a click, the prompt says so
// and offers to try again; it never asks for access no service could grant.
TEST_F(WeatherViewFixture, WithoutALocationServiceThePromptSaysSo)
{
    // Takes the service off the bus before the view first appears.
    geoclue.reset();
    QStringList asked;
    // Notes the button's text at each change of the model, so a "Grant Access" that showed briefly
    // and was replaced would be caught too.
    QObject::connect(model.get(), &WeatherViewModel::changed, [&] {
        if (button("access")->isVisible())
            asked << button("access")->text();
    });
    view->show();
    // Right after showing, nothing is known about the service yet, so no button is offered.
    EXPECT_FALSE(button("access")->isVisible());
    ASSERT_TRUE(waitUntil([&] { return button("access")->isVisible(); }));
    EXPECT_EQ(button("access")->text(), "Try Again");
    EXPECT_FALSE(asked.contains("Grant Access"));
    EXPECT_EQ(text("explanation"), "No location service is running on this computer, so Orvinta can't find where you are.");

    geoclue = std::make_unique<FakeGeoClue>(bus.connection("geoclue-later"));
    ASSERT_TRUE(geoclue->start());
    geoclue->fixOnStart = true;
    button("access")->click();
    EXPECT_TRUE(waitUntil([&] { return model->report().has_value(); }));
}

// A refresh that fails while a report is on show keeps it, dimmed and said to be the last read;
// the next good one brings it back to full brightness.
TEST_F(WeatherViewFixture, AReportKeptOverAFailedRefreshIsMarkedOutdated)
{
    auto clock = std::make_shared<testing::orvinta::FakeClock>();
    // Installed before the report loads, so that its time comes from this clock.
    platform::Platform::install<platform::Clock>(clock);
    // A shared_ptr runs its deleter even for a null pointer, so the clock is removed when the test
    // ends, also when a failed ASSERT leaves it early.
    const std::shared_ptr<void> restore(nullptr, [](void*) { platform::Platform::install<platform::Clock>(nullptr); });
    view->show();
    loadReport();
    QWidget* readings = view->findChild<QWidget*>("readings");
    QLabel* note = view->findChild<QLabel*>("outdatedNote");
    const QString temperature = text("temperature");
    EXPECT_FALSE(OutdatedMark::isApplied(readings));
    EXPECT_FALSE(note->isVisible());

    server.route("/v1/forecast", { 503, "<html>busy</html>", "text/html", 0, {} });
    clock->advance(601 * 1000);
    // At 601 s the report is past the ten-minute limit, so appearing again asks for a new one.
    view->hide();
    view->show();
    ASSERT_TRUE(waitUntil([&] { return model->outdated(); }));
    EXPECT_EQ(text("temperature"), temperature);
    EXPECT_TRUE(OutdatedMark::isApplied(readings));
    // The strip carries the mark as well as the readings.
    EXPECT_TRUE(OutdatedMark::isApplied(view->findChild<QWidget*>("hours")));
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "Couldn't load the weather · Showing the last figures read");

    server.route("/v1/forecast", { 200, kForecast, "application/json", 0, {} });
    // The clock needs no push this time: the failed refresh left the report's time alone, so it is
    // still due.
    view->hide();
    view->show();
    ASSERT_TRUE(waitUntil([&] { return !model->outdated(); }));
    EXPECT_FALSE(OutdatedMark::isApplied(readings));
    EXPECT_FALSE(note->isVisible());
}

TEST_F(WeatherViewFixture, ReportInTheLocalesUnitsAndTheUnitSwitchStoresTheOther)
{
    view->show();
    loadReport();
    // 21.4 °C is 70.52 °F and rounds to 71. The felt 19.6 °C is 67.28 °F, and 10 km/h is 6.2 mph.
    EXPECT_EQ(text("temperature"), "71°");
    EXPECT_EQ(text("description"), "Rain");
    EXPECT_EQ(text("feels"), "67°");
    EXPECT_EQ(text("humidity"), "64%");
    EXPECT_EQ(text("wind"), "6 mph");
    EXPECT_EQ(text("rain"), "0.00 in");
    EXPECT_TRUE(view->findChild<QLabel*>("place")->isHidden());
    // The button names the unit in use, not the one a click would switch to.
    EXPECT_EQ(button("unit")->text(), "°F");
    button("unit")->click();
    EXPECT_EQ(defaults->stringValue("weather_units", ""), "c");
    // The texts change within the click, from the report already loaded, so there is nothing to
    // wait for.
    EXPECT_EQ(text("temperature"), "21°");
    EXPECT_EQ(text("wind"), "10 km/h");
    EXPECT_EQ(button("unit")->text(), "°C");
}

TEST_F(WeatherViewFixture, HourlyStripAndWeekList)
{
    defaults->setString("weather_units", "c");
    view->show();
    loadReport();
    const auto hours = items("hourItem");
    ASSERT_EQ(hours.size(), 10);
    // The first hour reads "Now" instead of 3pm. A chance of 0 gives a single space in the strip,
    // whereas the week list below uses an empty text.
    EXPECT_EQ(labelsOf(hours[0]), QStringList({ "Now", "21°", "40%" }));
    EXPECT_EQ(labelsOf(hours[1]), QStringList({ "4pm", "20°", " " }));
    EXPECT_EQ(labelsOf(hours[9]), QStringList({ "12am", "12°", " " }));
    // With no range stored, the view starts with the hours.
    EXPECT_FALSE(view->findChild<QWidget*>("weekList")->isVisible());

    // The forecast came while the strip was on screen: it still grows to hold whole items.
    auto* area = view->findChild<QScrollArea*>("hours");
    for (QWidget* hour : hours) {
        EXPECT_TRUE(hour->isVisible());
        EXPECT_GE(hour->height(), hour->sizeHint().height());
        // Measured against the viewport, which is the part really seen. QRect::bottom() is the
        // last row inside the rectangle, so it must be strictly less than the height.
        const QRect inViewport(hour->mapTo(area->viewport(), QPoint()), hour->size());
        EXPECT_TRUE(inViewport.top() >= 0 && inViewport.bottom() < area->viewport()->height())
            << "hour item cut off at " << area->viewport()->height() << " px";
    }
    // The chance of rain is the lowest label of an item and the first to be cut off when the strip
    // is too low.
    const auto* rain = hours[0]->findChildren<QLabel*>().last();
    EXPECT_EQ(rain->text(), "40%");
    EXPECT_LT(rain->mapTo(area->viewport(), QPoint(0, rain->height() - 1)).y(), area->viewport()->height());

    // The wheel turns the strip sideways.
    const QPointF at(area->viewport()->width() / 2.0, area->viewport()->height() / 2.0);
    // A downward turn by one notch with no sideways part, so movement of the horizontal bar must
    // come from the view's own translation. It goes to the viewport, where a scroll area receives
    // its wheel events.
    QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area->viewport(), &wheel);
    EXPECT_GT(area->horizontalScrollBar()->value(), 0);

    button("week")->click();
    EXPECT_EQ(defaults->stringValue("weather_range", ""), "week");
    ASSERT_TRUE(view->findChild<QWidget*>("weekList")->isVisible());
    const auto days = items("dayRow");
    ASSERT_EQ(days.size(), 3);
    // A day lists its low before its high. The chance of rain appears from 20% on: 19 leaves the
    // label empty, and tomorrow's 20 is shown.
    EXPECT_EQ(labelsOf(days[0]), QStringList({ "Today", "", "11°", "22°" }));
    EXPECT_EQ(labelsOf(days[1]), QStringList({ "Sat", "20%", "9°", "18°" }));
    EXPECT_EQ(labelsOf(days[2]), QStringList({ "Sun", "", "12°", "20°" }));

    // Anything but "week" shows the hours, with neither entry highlighted unless it is "hourly".
    defaults->setString("weather_range", "old");
    // The view follows a change of the stored setting at once, without a click.
    EXPECT_FALSE(view->findChild<QWidget*>("weekList")->isVisible());
    EXPECT_TRUE(area->isVisible());
}
