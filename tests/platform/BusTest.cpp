// The session bus as the main thread uses it: knocked on before it is joined, and called without
// waiting for the answer.
#include "platform/Bus.h"
#include "support/DBusSession.h"
#include "support/TestEnvironment.h"

#include <QDBusMessage>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

using testing::orvinta::DBusSession;
using testing::orvinta::waitUntil;

// A bus stopped before the program first asks for it is left alone for the run: the program, and
// Qt's own users of that bus after it, get a connection that fails at once instead of waiting 25 s
// for the bus to answer. The system bus (the same stopped one here) is knocked on with the session
// bus, so joining it later waits for nothing.
TEST(BusTest, ABusThatDoesNotAnswerTheKnockIsLeftAlone)
{
    DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
    ASSERT_TRUE(bus.stop());
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(platform::Bus::session().isConnected());
    EXPECT_FALSE(QDBusConnection::sessionBus().isConnected());
    EXPECT_LT(waited.elapsed(), 10000);
    // Answering again changes nothing: the system bus was knocked on at start, with the session
    // bus, and is not knocked on again now (which would find it answering).
    ASSERT_TRUE(bus.goOn());
    EXPECT_FALSE(platform::Bus::system().isConnected()) << "the system bus was knocked on again";
    EXPECT_FALSE(QDBusConnection::systemBus().isConnected());
    // The programs this one starts still find the buses where they are.
    EXPECT_EQ(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    EXPECT_EQ(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());

    std::optional<QDBusMessage> reply;
    platform::Bus::call(platform::Bus::session(),
        QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"),
        nullptr, [&](const QDBusMessage& r) { reply = r; });
    EXPECT_FALSE(reply.has_value());
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->type(), QDBusMessage::ErrorMessage);
}

// A bus that stops once joined: a call from the main thread returns at once and is answered with
// an error at its deadline; what waits for the bus to answer runs once it does.
TEST(BusTest, CallsNeverWaitForABusThatStoppedAnswering)
{
    DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    const QDBusConnection session = platform::Bus::session();
    ASSERT_TRUE(session.isConnected());
    ASSERT_TRUE(bus.stop());

    const QDBusMessage getId
        = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId");
    std::optional<QDBusMessage> reply;
    bool answering = false;
    QElapsedTimer waited;
    waited.start();
    platform::Bus::call(session, getId, nullptr, [&](const QDBusMessage& r) { reply = r; }, 300);
    platform::Bus::whenAnswering(session, nullptr, [&] { answering = true; });
    EXPECT_LT(waited.elapsed(), 1000);
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->type(), QDBusMessage::ErrorMessage);
    EXPECT_FALSE(answering);

    ASSERT_TRUE(bus.goOn());
    EXPECT_TRUE(waitUntil([&] { return answering; }));
}

TEST(BusTest, TheSocketOfAnAddress)
{
    struct Case {
        const char* address;
        std::optional<QByteArray> socket;
    };
    const Case cases[] = {
        { "unix:path=/run/user/1000/bus", QByteArray("/run/user/1000/bus") },
        { "unix:path=/tmp/dbus-5JuNJKsw6c,guid=34b52bbcb3812e24e3a47acb6b251246", QByteArray("/tmp/dbus-5JuNJKsw6c") },
        { "unix:abstract=/tmp/dbus-xyz,guid=1", QByteArray("\0/tmp/dbus-xyz", 14) },
        { "unix:path=/tmp/with%20space", QByteArray("/tmp/with space") },
        // The first usable address of a list.
        { "tcp:host=localhost,port=1;unix:path=/second", QByteArray("/second") },
        { "tcp:host=localhost,port=1", std::nullopt },
        { "unix:tmpdir=/tmp", std::nullopt },
        { "unix:path=", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(platform::Bus::socketPath(QString::fromLatin1(c.address)), c.socket);
    }
}

} // namespace
