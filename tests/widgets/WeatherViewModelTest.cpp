/*
 * Drives the weather view model from the request for access, through the position, to the report
 * and the place name. A fake location service on a D-Bus session supplies the position, a loopback
 * server answers the web requests, and a fake clock decides how old a report is. The fixture holds
 * these, and make() builds the location object and the model on top of them. Results arrive
 * asynchronously, so the tests wait with waitUntil before they check. The place name test at the
 * end needs none of this.
 */
#include "platform/Defaults.h"
#include "platform/Location.h"
#include "platform/Platform.h"
#include "support/DBusSession.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeGeoClue.h"
#include "widgets/WeatherViewModel.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <memory>

using Reply = testing::orvinta::LoopbackHttpServer::Reply;
using testing::orvinta::DBusSession;
using testing::orvinta::FakeClock;
using testing::orvinta::FakeGeoClue;
using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

namespace {

// Little more than a report needs, with no daily block and no chance of rain. 21.4 is the value
// the tests look for.
const QByteArray kForecast = R"({"current":{"temperature_2m":21.4,"weather_code":2,"is_day":1},
    "hourly":{"time":["2025-03-14T15:00"],"temperature_2m":[21.4],"weather_code":[2]}})";
const QByteArray kPlace = R"({"address":{"town":"Potsdam","state":"Brandenburg"}})";

// The delay lets an earlier request be answered after a later one.
Reply json(const QByteArray& body, int delayMs = 0, int status = 200)
{
    return { status, body, "application/json", delayMs, {} };
}

// The condition can't come true, so this waits out the full time. It is for checks that something
// did not happen, where there is no event to wait for.
void settle(int ms = 200)
{
    waitUntil([] { return false; }, ms);
}

class WeatherViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before make() builds the model, so that report times come from the fake clock.
        platform::Platform::install<platform::Clock>(clock);
        defaults = std::make_unique<platform::Defaults>(testing::orvinta::freshPath("weather"));
        // Sends both kinds of request to the loopback server instead of the public services.
        defaults->setString("weather_base_url", server.url("/").toString());
        defaults->setString("geocode_base_url", server.url("/").toString());
        server.route("/v1/forecast", json(kForecast));
        server.route("/reverse", json(kPlace));
    }
    // The installed clock is shared by the whole process, so it is taken out again for the tests
    // that follow.
    void TearDown() override { platform::Platform::install<platform::Clock>(nullptr); }

    // withService: a location service on the bus; fixTimeoutMs: how long a position may take.
    void make(bool withService = true, int fixTimeoutMs = 5000)
    {
        if (withService) {
            geoclue = std::make_unique<FakeGeoClue>(bus.connection("geoclue"));
            ASSERT_TRUE(geoclue->start());
        }
        location = std::make_unique<platform::Location>(bus.connection("app"), *defaults, "com.orvinta.Orvinta", fixTimeoutMs);
        model = std::make_unique<WeatherViewModel>(*location, *defaults);
        // Counts the calls instead of opening a settings page.
        model->setSettingsOpener([this] {
            ++settingsOpened;
            return true;
        });
    }
    // Counts since the server was created, so the numbers in a test are running totals that
    // include requests answered with a failure.
    int forecastRequests() const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.path == "/v1/forecast";
        return n;
    }

    // Declared in order of dependence. C++ destroys members in reverse, so the model goes before
    // the location and defaults it was built on, and the bus goes last.
    DBusSession bus;
    LoopbackHttpServer server;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<platform::Defaults> defaults;
    std::unique_ptr<FakeGeoClue> geoclue;
    std::unique_ptr<platform::Location> location;
    std::unique_ptr<WeatherViewModel> model;
    int settingsOpened = 0;
};

} // namespace

TEST_F(WeatherViewModelTest, NotAskedYetShowsThePromptAndGrantingLoadsTheReport)
{
    make();
    // Lets the fake deliver a position once it is started, so it has to be set before access is
    // requested.
    geoclue->fixOnStart = true;
    model->refreshIfNeeded();
    settle();
    // A refresh before access was granted leaves the location service alone; asking is left to
    // requestAccess.
    EXPECT_EQ(geoclue->starts(), 0);
    EXPECT_TRUE(model->needsAccess());

    model->requestAccess();
    // Both hold as soon as requestAccess returns, before an answer has come over the bus.
    EXPECT_TRUE(model->resolvingLocation());
    EXPECT_FALSE(model->needsAccess());
    ASSERT_TRUE(waitUntil([&] { return model->report().has_value() && model->location() == "Potsdam"; }));
    EXPECT_EQ(model->report()->temp, 21.4);
    EXPECT_EQ(geoclue->desktopId(), "com.orvinta.Orvinta");
    EXPECT_EQ(geoclue->accuracyLevel(), 5u);
    // One position is enough: the service is stopped after it.
    EXPECT_TRUE(waitUntil([&] { return !geoclue->active(); }));
    EXPECT_EQ(model->authorizationStatus(), platform::Location::authorizedAlways);

    // The forecast and the place name were asked for the position that came.
    QByteArray forecastQuery;
    QByteArray reverse;
    for (const auto& r : server.requests()) {
        if (r.path == "/v1/forecast")
            forecastQuery = r.query;
        if (r.path == "/reverse") {
            reverse = r.query;
            EXPECT_EQ(r.headers.value("user-agent"), "Orvinta/1.0");
        }
    }
    EXPECT_TRUE(forecastQuery.startsWith("latitude=52.52&longitude=13.405&current=")) << forecastQuery.constData();
    EXPECT_EQ(reverse, "format=jsonv2&lat=52.52&lon=13.405&zoom=10");

    // A later launch remembers the access and resolves by itself.
    geoclue.reset();
    location.reset();
    model.reset();
    // The location and the model are new, but defaults is the same object, so the stored settings
    // carry over. The status is checked without waiting, because it is known once the two are
    // built.
    make();
    geoclue->fixOnStart = true;
    EXPECT_EQ(model->authorizationStatus(), platform::Location::authorizedAlways);
    model->refreshIfNeeded();
    EXPECT_TRUE(model->resolvingLocation());
    EXPECT_TRUE(waitUntil([&] { return model->report().has_value(); }));
}

TEST_F(WeatherViewModelTest, ARefusalTurnsTheButtonIntoOpenSettings)
{
    make();
    geoclue->denyStart = true;
    model->requestAccess();
    ASSERT_TRUE(waitUntil([&] { return model->authorizationStatus() == platform::Location::denied; }));
    EXPECT_FALSE(model->resolvingLocation());
    EXPECT_TRUE(model->needsAccess());
    model->requestAccess();
    // After a refusal the same call opens the settings instead of asking again, so the service has
    // still been started just once.
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(geoclue->starts(), 1);
}

// Without a location service no settings page helps: the button asks again, and finds the
// position once a service has started.
TEST_F(WeatherViewModelTest, NoLocationServiceReadsAsRestrictedAndTheButtonAsksAgain)
{
    make(false);
    model->requestAccess();
    ASSERT_TRUE(waitUntil([&] { return model->authorizationStatus() == platform::Location::restricted; }));
    EXPECT_TRUE(model->needsAccess());
    EXPECT_FALSE(model->resolvingLocation());

    geoclue = std::make_unique<FakeGeoClue>(bus.connection("geoclue"));
    ASSERT_TRUE(geoclue->start());
    geoclue->fixOnStart = true;
    model->requestAccess();
    EXPECT_TRUE(waitUntil([&] { return model->report().has_value(); }));
    EXPECT_EQ(settingsOpened, 0);
}

TEST_F(WeatherViewModelTest, APositionThatNeverComesFailsAndStopsTheService)
{
    make(true, 300);
    model->requestAccess();
    // Seeing the service active first shows that the failure below comes from the 300 ms running
    // out, not from a start that didn't work.
    ASSERT_TRUE(waitUntil([&] { return geoclue->active(); }));
    ASSERT_TRUE(waitUntil([&] { return model->status() == "Couldn't find your location"; }));
    EXPECT_FALSE(model->resolvingLocation());
    EXPECT_TRUE(waitUntil([&] { return !geoclue->active(); }));
    // A position arriving after that is ignored.
    geoclue->sendFix(1, 2);
    settle();
    EXPECT_FALSE(model->coordinate().has_value());
    EXPECT_EQ(forecastRequests(), 0);
}

TEST_F(WeatherViewModelTest, RefreshesOnlyWhenTheReportIsOlderThanTenMinutes)
{
    make();
    geoclue->fixOnStart = true;
    model->requestAccess();
    ASSERT_TRUE(waitUntil([&] { return model->report().has_value(); }));
    const int starts = geoclue->starts();

    // The limit itself still counts as fresh: at 600 s nothing is asked, and one second later a
    // request goes out.
    clock->advance(600 * 1000);
    model->refreshIfNeeded();
    settle();
    EXPECT_EQ(forecastRequests(), 1);

    clock->advance(1000);
    int replies = 0;
    // Connected after the first report, so the count covers this refresh alone. Waiting for the
    // signal as well as the request keeps the route and the clock from changing too early.
    QObject::connect(model.get(), &WeatherViewModel::changed, [&] { ++replies; });
    model->refreshIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return forecastRequests() == 2 && replies == 1; }));
    // The known position is used again, so a refresh doesn't start the location service.
    EXPECT_EQ(geoclue->starts(), starts);

    // A failed refresh keeps the report and its time, so the next appearance tries again.
    server.route("/v1/forecast", json("{\"error\":true}", 0, 500));
    clock->advance(601 * 1000);
    model->refreshIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return forecastRequests() == 3; }));
    settle();
    EXPECT_TRUE(model->report().has_value());
    // A failure over a kept report doesn't put its error text here.
    EXPECT_EQ(model->status(), QStringLiteral("Loading…"));
    // A request goes out though the clock hasn't moved. The report dates from 601 s and the time
    // is 1202 s, so it is still too old; the failure in between didn't renew it.
    model->refreshIfNeeded();
    EXPECT_TRUE(waitUntil([&] { return forecastRequests() == 4; }));
}

TEST_F(WeatherViewModelTest, TwoAppearancesAndALateFailureKeepTheGoodReport)
{
    make();
    // A reply with status 200 fails too when its body isn't JSON.
    server.route("/v1/forecast", json("not json"));
    geoclue->fixOnStart = true;
    model->requestAccess();
    ASSERT_TRUE(waitUntil([&] { return model->status() == "Couldn't load the weather"; }));
    // Access was granted, so a failed load doesn't bring the prompt back.
    EXPECT_FALSE(model->needsAccess());

    // The good reply comes first; the failed one after it changes nothing.
    server.route("/v1/forecast", json(kForecast));
    // Without a report there is no age to compare, so the request goes out though the clock stands
    // still.
    model->refreshIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return model->report().has_value(); }));
    server.route("/v1/forecast", json("not json", 300));
    clock->advance(601 * 1000);
    model->refreshIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return forecastRequests() == 3; }));
    // Longer than the 300 ms for which the bad reply is held back, so it has arrived before the
    // check.
    settle(500);
    EXPECT_TRUE(model->report().has_value());
}

// Of two requests on the way, only the later one's answer counts, whichever comes last: an older
// report, or an older failure, arriving late changes nothing.
TEST_F(WeatherViewModelTest, OnlyTheLatestRequestsAnswerCounts)
{
    // Differs from kForecast in its temperature, so 9.5 in the report would give away the late
    // answer.
    const QByteArray older = R"({"current":{"temperature_2m":9.5,"weather_code":2,"is_day":1},
        "hourly":{"time":["2025-03-14T15:00"],"temperature_2m":[9.5],"weather_code":[2]}})";
    defaults->setString("geocode_base_url", "");
    make();
    geoclue->fixOnStart = true;
    model->requestAccess();
    ASSERT_TRUE(waitUntil([&] { return model->report().has_value(); }));

    const struct {
        const char* name;
        Reply late;
    } cases[] = {
        { "an older report", json(older, 800) },
        { "an older failure", json("<html>busy</html>", 800, 503) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        // The first request of a round gets the late reply, the second the good one. The handler
        // refers to this round's asked and c, so both requests must be over before the round ends.
        server.respond("/v1/forecast", [&](const auto&) { return ++asked == 1 ? c.late : json(kForecast); });
        const int before = server.answered();
        clock->advance(601 * 1000);
        model->refreshIfNeeded();
        // The first request has to reach the server before the second leaves, or the two could
        // swap replies.
        ASSERT_TRUE(waitUntil([&] { return asked == 1; }));
        // The report is still 601 s old, and a request on the way doesn't hold back another.
        model->refreshIfNeeded();
        ASSERT_TRUE(waitUntil([&] { return server.answered() == before + 2; }));
        // Both replies have been sent by now; this leaves the model time to take in the last one.
        settle(400);
        EXPECT_EQ(model->report()->temp, 21.4);
        EXPECT_FALSE(model->outdated());
    }
}

TEST(WeatherPlaceNameTest, LocalityThenAreaThenHere)
{
    // A city, village or municipality wins over the county or state beside it, and a county serves
    // when it stands alone. An address with just a country gives "Here", while a reply without an
    // address gives no name at all.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        { R"({"address":{"city":"Berlin","state":"Berlin"}})", "Berlin" },
        { R"({"address":{"village":"Kleinow","county":"Prignitz"}})", "Kleinow" },
        { R"({"address":{"municipality":"Gemeinde","state":"Bayern"}})", "Gemeinde" },
        { R"({"address":{"county":"Prignitz"}})", "Prignitz" },
        { R"({"address":{"country":"Deutschland"}})", "Here" },
        { R"({"error":"Unable to geocode"})", std::nullopt },
    };
    for (const auto& [body, expected] : cases)
        EXPECT_EQ(WeatherViewModel::placeName(QJsonDocument::fromJson(body).object()), expected) << body;
}
