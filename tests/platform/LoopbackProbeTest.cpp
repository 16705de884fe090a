/*
 * Checks probeLoopbackPort, which reports through a callback whether something listens on a
 * loopback port. The helper probe() sends one request and runs the event loop until the callback
 * has set a value, so the tests can compare plain results. An empty result means silence, which is
 * neither true nor false. Servers bind to port 0, so the system picks a free port for each.
 */
#include "platform/linux/LoopbackProbe.h"
#include "support/TestEnvironment.h"

#include <QTcpServer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using testing::orvinta::waitUntil;

namespace {

std::optional<bool> probe(const QString& host, quint16 port, QObject* context = nullptr)
{
    std::optional<bool> answer;
    int answers = 0;
    platform::probeLoopbackPort(host, port, 5000, context, [&](bool listening) {
        answer = listening;
        ++answers;
    });
    // Never answered in the call itself, so callers may set up after it.
    EXPECT_FALSE(answer.has_value());
    waitUntil([&] { return answer.has_value(); }, 3000);
    // No answer at all passes here and fails in the caller's comparison; this catches a second
    // call.
    EXPECT_LE(answers, 1);
    return answer;
}

} // namespace

TEST(LoopbackProbeTest, ListeningClosedAndForeignAddresses)
{
    QTcpServer v4;
    ASSERT_TRUE(v4.listen(QHostAddress::LocalHost, 0));
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    // Read while the server still listens: serverPort() gives 0 once it is closed.
    const quint16 closedPort = closed.serverPort();
    closed.close();

    struct Case {
        const char* name;
        QString host;
        quint16 port;
        bool listening;
    };
    // The last three rows pass a port that is really open, so their false comes from the host
    // alone.
    const Case cases[] = {
        { "a listening port", "127.0.0.1", v4.serverPort(), true },
        { "a closed port", "127.0.0.1", closedPort, false },
        // Names and other machines are left to the HTTP client: no answer from here.
        { "a name", "localhost", v4.serverPort(), false },
        { "another machine", "192.0.2.1", v4.serverPort(), false },
        { "no host", "", v4.serverPort(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(probe(c.host, c.port), std::optional<bool>(c.listening));
    }

    QTcpServer v6;
    // Without IPv6 loopback the bind fails and these two checks are skipped.
    if (v6.listen(QHostAddress::LocalHostIPv6, 0)) {
        EXPECT_EQ(probe("[::1]", v6.serverPort()), std::optional<bool>(true));
        EXPECT_EQ(probe("::1", v6.serverPort()), std::optional<bool>(true));
    }
}

TEST(LoopbackProbeTest, LoopbackLiterals)
{
    for (const char* host : { "127.0.0.1", "127.1.2.3", "::1", "[::1]" })
        EXPECT_TRUE(platform::isLoopbackLiteral(host)) << host;
    for (const char* host : { "localhost", "10.0.0.1", "::2", "", "127.0.0.1:80" })
        EXPECT_FALSE(platform::isLoopbackLiteral(host)) << host;
}

TEST(LoopbackProbeTest, NoAnswerOnceTheContextIsGone)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    bool answered = false;
    auto context = std::make_unique<QObject>();
    platform::probeLoopbackPort("127.0.0.1", server.serverPort(), 5000, context.get(), [&](bool) { answered = true; });
    // No event loop has run since the request, so its answer is still pending when the context
    // goes.
    context.reset();
    // A later probe's answer shows the event loop has run past the first one's.
    EXPECT_EQ(probe("127.0.0.1", server.serverPort()), std::optional<bool>(true));
    EXPECT_FALSE(answered);
}
