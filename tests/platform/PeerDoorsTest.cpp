// Holds the code to the two doors to peers: web requests through Http, whose replies are bounded
// in bytes (linux/network), and the buses through platform::Bus, which never waits for a
// bus that stopped answering. Each way around them is named here with the places allowed to use
// it and why.
#include "support/TestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Rule {
    // What the code must not do, and why.
    const char* pattern;
    const char* why;
    // Paths below src/ allowed to, each with its reason in the comment beside it.
    QStringList allowed;
};

const Rule kRules[] = {
    { R"(\bQ(NetworkAccessManager|NetworkReply|TcpSocket|SslSocket)\b)",
        "web requests go through platform::Http, which bounds every reply",
        {
            "platform/linux/network/", // the door itself
        } },
    { R"(QDBusConnection::(session|system)Bus\(\))",
        "the buses come from platform::Bus::session() and system(), which knock before Qt joins them",
        {
            "platform/linux/SessionBusLinux.cpp", // the knock
        } },
    { R"(\bQDBusInterface\b)", "a QDBusInterface asks its peer to describe itself, and waits, when it is made", {} },
    { R"(\binterface\(\)->)", "the bus's own methods behind QDBusConnection::interface() wait for the answer", {} },
    { R"(\bqt_add_dbus_interface\b)",
        "a generated proxy asks the bus for its peer's owner, and waits, when it is made: calls go out as messages",
        {} },
    { R"(QDBus::Block)", "a blocking call holds its thread until the peer answers or the deadline passes",
        {
            "media/Mpris.cpp", // on the media queue and in the media helper; the main thread's one
                               // call to the bus itself (a click on play) waits half a second at most
            "platform/linux/SecretServiceConversation.cpp", // on the keychain's queue, which quitting
                                                            // gives up on; the main thread only for
                                                            // callers that chose to wait (none in the program)
        } },
};

TEST(PeerDoorsTest, NoCodeGoesAroundTheDoorsToPeers)
{
    const QString src = testing::orvinta::sourceDir() + "/src/";
    QStringList broken;
    QDirIterator files(src, { "*.cpp", "*.h", "CMakeLists.txt" }, QDir::Files, QDirIterator::Subdirectories);
    int read = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = path.mid(src.size());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        const QString text = QString::fromUtf8(file.readAll());
        ++read;
        for (const Rule& rule : kRules) {
            const bool allowed = std::any_of(rule.allowed.begin(), rule.allowed.end(),
                [&](const QString& place) { return relative.startsWith(place); });
            if (!allowed && text.contains(QRegularExpression(QString::fromLatin1(rule.pattern))))
                broken << QStringLiteral("%1: %2 (%3)").arg(relative, rule.pattern, rule.why);
        }
    }
    EXPECT_GT(read, 100);
    EXPECT_TRUE(broken.isEmpty()) << qPrintable(broken.join('\n'));
}

} // namespace
