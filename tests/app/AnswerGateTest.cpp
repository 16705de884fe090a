#include "app/AnswerGate.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

// Which tickets are wanted after each step: a newer ask of the same choice supersedes, other
// choices are untouched, and letting a choice (or all) go drops what is on its way.
TEST(AnswerGateTest, OnlyTheLatestTicketOfAChoiceIsWanted)
{
    AnswerGate gate;
    const auto aapl1 = gate.ask("AAPL");
    const auto msft = gate.ask("MSFT");
    const auto aapl2 = gate.ask("AAPL");
    EXPECT_FALSE(gate.wanted(aapl1));
    EXPECT_TRUE(gate.wanted(aapl2));
    EXPECT_TRUE(gate.wanted(msft));

    gate.drop("AAPL");
    EXPECT_FALSE(gate.wanted(aapl2));
    EXPECT_TRUE(gate.wanted(msft));
    // Asked again after being let go: only the new ticket.
    const auto aapl3 = gate.ask("AAPL");
    EXPECT_TRUE(gate.wanted(aapl3));
    EXPECT_FALSE(gate.wanted(aapl2));

    gate.dropAll();
    EXPECT_FALSE(gate.wanted(aapl3));
    EXPECT_FALSE(gate.wanted(msft));
    EXPECT_FALSE(gate.wanted(AnswerGate::Ticket {}));
    EXPECT_TRUE(gate.wanted(gate.ask("MSFT")));
}

TEST(AnswerGateTest, AGuardedAnswerRunsOnlyWhileWanted)
{
    auto gate = std::make_unique<AnswerGate>();
    QStringList landed;
    const auto first = gate->ask();
    auto late = gate->guard(first, [&](const QString& answer) { landed << answer; });
    const auto second = gate->ask();
    auto current = gate->guard(second, [&](const QString& answer) { landed << answer; });
    late(QStringLiteral("old"));
    current(QStringLiteral("new"));
    EXPECT_EQ(landed, QStringList { "new" });

    // An answer that comes after its gate is gone is dropped, not run against a dead service.
    auto orphan = gate->guard(gate->ask(), [&](const QString& answer) { landed << answer; });
    gate.reset();
    orphan(QStringLiteral("orphan"));
    EXPECT_EQ(landed, QStringList { "new" });
}

// The failure of a superseded request is dropped like its answer: both come through one path.
TEST(AnswerGateTest, ALateFailureOfASupersededRequestIsDropped)
{
    LoopbackHttpServer server;
    server.route("/slow", { 503, "busy", "text/plain", 300, {} });
    server.route("/fast", { 200, "{}", "application/json", 0, {} });
    AnswerGate gate;
    QObject context;
    QStringList landed;
    auto send = [&](const char* path) {
        platform::HttpRequest request;
        request.url = server.url(path);
        gate.send(gate.ask("quote"), request, &context,
            [&landed, path](const platform::HttpResponse& r) { landed << QString("%1 %2").arg(path).arg(r.status); });
    };
    send("/slow");
    send("/fast");
    ASSERT_TRUE(waitUntil([&] { return !landed.isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return server.answered() == 1 && server.requests().size() == 2; }));
    waitUntil([] { return false; }, 700);
    EXPECT_EQ(landed, QStringList { "/fast 200" });
}

// The build holds every service to the gate: outside the platform layer no code reaches the
// HTTP client but through AnswerGate, except where nothing chooses what is asked.
TEST(AnswerGateTest, EveryAnswerFromTheWebComesThroughTheGate)
{
    const QMap<QString, QString> allowed {
        { "src/app/AnswerGate.cpp", "the gate itself" },
        { "src/ai_usage/PriceFeed.cpp",
            "one download of the price list at a time, asked from the scan queue; nothing chooses what it asks" },
        { "src/media/ArtworkSource.cpp",
            "a blocking download on the media queue, in order with the reading whose cover it is" },
        { "src/settings/AppUpdater.cpp",
            "one update check at a time; each has a context of its own that the next check replaces" },
    };
    const QRegularExpression client(QStringLiteral(R"(get\s*<\s*platform::Http\s*>|Http::fetchBlocking)"));
    const QString root = testing::orvinta::sourceDir();
    QStringList offenders;
    QDirIterator it(root + "/src", { "*.cpp", "*.h" }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        if (relative.startsWith("src/platform/") || allowed.contains(relative))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        if (client.match(QString::fromUtf8(file.readAll())).hasMatch())
            offenders << relative;
    }
    EXPECT_TRUE(offenders.isEmpty()) << "send through AnswerGate: " << offenders.join(", ").toStdString();
    // The allowed places still exist and still need their exception.
    for (auto entry = allowed.begin(); entry != allowed.end(); ++entry) {
        QFile file(root + "/" + entry.key());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << entry.key().toStdString();
        EXPECT_TRUE(client.match(QString::fromUtf8(file.readAll())).hasMatch())
            << entry.key().toStdString() << " no longer needs its exception: " << entry.value().toStdString();
    }
}
