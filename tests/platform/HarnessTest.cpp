// The shared test fixtures work as the other tests expect.
#include "support/DBusSession.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"

#include <QDBusConnectionInterface>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <gtest/gtest.h>

using namespace testing::orvinta;

TEST(HarnessTest, LoopbackServerAnswersAndLogs)
{
    LoopbackHttpServer server;
    server.route("/api/get", { 200, R"({"ok":true})", "application/json", 0, {} });
    QNetworkAccessManager nam;
    // %2B is an encoded plus. The log has to keep the query undecoded: a decoded + can also be
    // read as a space, which would hide an encoding mistake from a test that checks it.
    QNetworkRequest request(server.url("/api/get?track_name=C%2B%2B&x=1"));
    request.setHeader(QNetworkRequest::UserAgentHeader, "Orvinta/1.0");
    QNetworkReply* reply = nam.get(request);
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(reply->readAll(), QByteArray(R"({"ok":true})"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].query, QByteArray("track_name=C%2B%2B&x=1"));
    // Looked up in lower case although it was sent as User-Agent.
    EXPECT_EQ(server.requests()[0].headers.value("user-agent"), QByteArray("Orvinta/1.0"));

    // A path with no route is answered with 404, not left waiting.
    QNetworkReply* missing = nam.get(QNetworkRequest(server.url("/nothing")));
    ASSERT_TRUE(waitUntil([&] { return missing->isFinished(); }));
    EXPECT_EQ(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
}

TEST(HarnessTest, PrivateBusIsTheSessionBus)
{
    DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection peer = bus.connection("peer");
    ASSERT_TRUE(peer.isConnected());
    ASSERT_TRUE(peer.registerService("org.orvinta.TestPeer"));
    // The name is claimed on the peer connection but looked up on Qt's session connection, so it
    // is found only if both are on the same bus.
    EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered("org.orvinta.TestPeer"));
}
