// One running copy per session, agreed on over a private session bus.
#include "platform/SingleInstance.h"
#include "support/DBusSession.h"
#include "support/TestEnvironment.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using platform::SingleInstance;
using Role = platform::SingleInstance::Role;
using testing::orvinta::DBusSession;
using testing::orvinta::waitUntil;

TEST(SingleInstanceTest, LaterLaunchesHandTheirArgumentsToTheFirstUntilItEnds)
{
    DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    auto first = std::make_unique<SingleInstance>(bus.connection("first"));
    QSignalSpy launched(first.get(), &SingleInstance::launched);
    ASSERT_EQ(first->claim(), Role::First);

    const QStringList handed[] = { { "--settings", "--welcome" }, {}, { "--welcome" } };
    for (const QStringList& arguments : handed) {
        SingleInstance later(bus.connection("later"));
        ASSERT_EQ(later.claim(), Role::Later);
        ASSERT_TRUE(later.handOver(arguments)) << later.errorText().toStdString();
        ASSERT_FALSE(launched.isEmpty());
        EXPECT_EQ(launched.takeFirst().first().toStringList(), arguments);
    }

    // Once the first copy has ended, the next launch is the first again. The name is let go
    // without waiting for the bus, so it is free a moment later.
    first.reset();
    QDBusConnection watcher = bus.connection("watcher");
    ASSERT_TRUE(waitUntil([&] { return !watcher.interface()->isServiceRegistered(SingleInstance::serviceName).value(); }));
    SingleInstance next(bus.connection("next"));
    EXPECT_EQ(next.claim(), Role::First);
}

// A bus that stops answering: the launch goes on alone after its deadline, and when the answer
// comes after all, this copy owns the name and hears of later launches.
TEST(SingleInstanceTest, ABusThatDoesNotAnswerLeavesTheLaunchAloneUntilItDoes)
{
    DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    SingleInstance first(bus.connection("first"));
    QSignalSpy launched(&first, &SingleInstance::launched);
    ASSERT_TRUE(bus.stop());
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(first.claim(300), Role::Alone);
    EXPECT_LT(waited.elapsed(), 5000);
    EXPECT_FALSE(first.errorText().isEmpty());

    ASSERT_TRUE(bus.goOn());
    SingleInstance later(bus.connection("later"));
    ASSERT_TRUE(waitUntil([&] { return later.claim() == Role::Later; }));
    ASSERT_TRUE(later.handOver({ "--settings" })) << later.errorText().toStdString();
    ASSERT_EQ(launched.size(), 1);
    EXPECT_EQ(launched.takeFirst().first().toStringList(), QStringList { "--settings" });
}

TEST(SingleInstanceTest, AHandOverNobodyTakesFailsWithTheReason)
{
    DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    // Something else holds our name but offers none of our methods.
    QDBusConnection squatter = bus.connection("squatter");
    ASSERT_TRUE(squatter.registerService(SingleInstance::serviceName));

    SingleInstance later(bus.connection("later"));
    ASSERT_EQ(later.claim(), Role::Later);
    EXPECT_FALSE(later.handOver({ "--settings" }));
    EXPECT_FALSE(later.errorText().isEmpty());
}

TEST(SingleInstanceTest, WithoutASessionBusTheProgramRunsAlone)
{
    SingleInstance alone(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "none"));
    EXPECT_EQ(alone.claim(), Role::Alone);
    QDBusConnection::disconnectFromBus("none");
}

} // namespace
