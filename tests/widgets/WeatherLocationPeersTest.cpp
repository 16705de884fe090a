// The weather's location service when it cannot answer: no system bus at all, or a service that
// takes the calls and never replies.
#include "platform/Defaults.h"
#include "platform/Location.h"
#include "support/DBusSession.h"
#include "support/SilentDBusService.h"
#include "support/TestEnvironment.h"
#include "widgets/WeatherViewModel.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

using testing::orvinta::waitUntil;

namespace {

// Long enough that only the service's own answer, never the wait for a position, can end a try.
constexpr int kNoFixTimeout = 600000;

} // namespace

// "Grant Access" without a system bus: no location service, so the prompt says so at once
// instead of loading until the wait for a position runs out, and its button asks again.
TEST(WeatherLocationPeersTest, NoSystemBusIsNoLocationService)
{
    platform::Defaults defaults(testing::orvinta::freshPath("weather"));
    QDBusConnection noBus = QDBusConnection::connectToBus(
        "unix:path=" + testing::orvinta::homeDir() + "/no-system-bus", "no-system-bus");
    ASSERT_FALSE(noBus.isConnected());
    platform::Location location(noBus, defaults, "com.orvinta.Orvinta", kNoFixTimeout);
    WeatherViewModel model(location, defaults);
    int settingsOpened = 0;
    model.setSettingsOpener([&] {
        ++settingsOpened;
        return true;
    });

    model.requestAccess();
    ASSERT_TRUE(waitUntil([&] { return model.authorizationStatus() == platform::Location::restricted; }, 30000));
    EXPECT_FALSE(model.resolvingLocation());
    EXPECT_TRUE(model.needsAccess());
    EXPECT_FALSE(location.isUpdating());
    model.requestAccess();
    EXPECT_TRUE(waitUntil([&] { return !model.resolvingLocation(); }, 30000));
    EXPECT_EQ(model.authorizationStatus(), platform::Location::restricted);
    EXPECT_EQ(settingsOpened, 0);
    QDBusConnection::disconnectFromBus("no-system-bus");
}

// A service that never replies: asking returns at once, and the try fails when the position has
// not come in time.
TEST(WeatherLocationPeersTest, AServiceThatNeverAnswersFailsInTime)
{
    testing::orvinta::DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    testing::orvinta::SilentDBusService silent(bus.connection("geoclue"), "org.freedesktop.GeoClue2");
    ASSERT_TRUE(silent.isRegistered());
    platform::Defaults defaults(testing::orvinta::freshPath("weather"));
    platform::Location location(bus.connection("app"), defaults, "com.orvinta.Orvinta", 300);
    QSignalSpy failures(&location, &platform::Location::failed);

    location.startUpdating();
    EXPECT_TRUE(failures.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); }, 30000));
    EXPECT_EQ(failures.first().first().toString(), "No position arrived in time.");
    EXPECT_GE(silent.calls(), 1);
    EXPECT_EQ(location.status(), platform::Location::notDetermined);
}
