#include "ai_usage/OpenRouterUsageService.h"
#include "app/Keychain.h"
#include "platform/Defaults.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeSecretStore.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using Reply = testing::orvinta::LoopbackHttpServer::Reply;
using Request = testing::orvinta::LoopbackHttpServer::Request;
using Status = platform::SecretStore::Status;
using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

namespace {

const QByteArray kPath = "/api/v1/key";
const QByteArray kGood = R"({"data":{"label":"sk-or-v1-abc...","usage":12.5,"limit":null,"usage_daily":0.25}})";

Reply json(const QByteArray& body, int status = 200, int delayMs = 0)
{
    return { status, body, "application/json", delayMs, {} };
}

OpenRouterKeyInfo goodInfo()
{
    OpenRouterKeyInfo info;
    info.label = "sk-or-v1-abc...";
    info.usage = 12.5;
    info.daily = 0.25;
    return info;
}

class OpenRouterUsageServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<platform::Defaults>(testing::orvinta::freshPath("openrouter"));
        defaults->setString("openrouter_base_url", server.url("").toString());
        server.route(kPath, json(kGood));
    }
    std::unique_ptr<OpenRouterUsageService> make()
    {
        return std::make_unique<OpenRouterUsageService>(keychain, *defaults, 2000);
    }
    void settle(OpenRouterUsageService& s) { ASSERT_TRUE(waitUntil([&] { return !s.loading(); })); }
    std::optional<QByteArray> stored() const
    {
        const auto it = store->items.constFind({ "com.orvinta.keys", "openrouter_ai" });
        return it == store->items.constEnd() ? std::nullopt : std::optional(*it);
    }

    std::shared_ptr<testing::orvinta::FakeSecretStore> store = std::make_shared<testing::orvinta::FakeSecretStore>();
    Keychain keychain { *store };
    std::unique_ptr<platform::Defaults> defaults;
    LoopbackHttpServer server;
};

TEST_F(OpenRouterUsageServiceTest, ConnectStoresTheTrimmedKeyAndFetchesWithIt)
{
    auto s = make();
    EXPECT_FALSE(s->hasKey());
    s->connect("  sk-or-secret \n");
    EXPECT_TRUE(s->hasKey());
    EXPECT_FALSE(s->keyNotSaved());
    EXPECT_TRUE(s->loading());
    EXPECT_EQ(stored(), QByteArray("sk-or-secret"));
    settle(*s);
    EXPECT_EQ(s->info(), goodInfo());
    EXPECT_EQ(s->error(), std::nullopt);
    ASSERT_EQ(server.requests().size(), 1);
    const Request& r = server.requests().first();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, kPath);
    EXPECT_EQ(r.headers.value("authorization"), "Bearer sk-or-secret");

    // A new service finds the key in the keyring.
    EXPECT_TRUE(make()->hasKey());
}

TEST_F(OpenRouterUsageServiceTest, ABlankKeyRemovesTheStoredOneAndAsksNothing)
{
    store->items.insert({ "com.orvinta.keys", "openrouter_ai" }, "old");
    auto s = make();
    EXPECT_TRUE(s->hasKey());
    s->connect(" \t\n ");
    EXPECT_FALSE(s->hasKey());
    EXPECT_FALSE(s->loading());
    EXPECT_EQ(stored(), std::nullopt);
    s->refresh();
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(server.requests().isEmpty());
}

// After a good fetch, each failing reply keeps the last information beside its message; the next
// good one clears the message. No message ever carries the key.
TEST_F(OpenRouterUsageServiceTest, RepliesAndTheirMessages)
{
    struct Case {
        const char* name;
        Reply reply;
        std::optional<QString> error; // none: the reply is read as information
        double usage;
    };
    const QString rejected = "OpenRouter didn't accept the key.";
    const QString unreadable = "OpenRouter's reply wasn't readable. Try again shortly.";
    Reply reset = json("", 200);
    reset.reset = true;
    const Case cases[] = {
        { "401", json(R"({"error":{"message":"No auth credentials found"}})", 401), rejected, 12.5 },
        { "403", json(kGood, 403), rejected, 12.5 },
        { "500 without data", json(R"({"error":"boom"})", 500), unreadable, 12.5 },
        { "usage as text", json(R"({"data":{"usage":"3.5"}})"), unreadable, 12.5 },
        { "not JSON", json("<html>busy</html>", 502), unreadable, 12.5 },
        { "no body", json("", 200), unreadable, 12.5 },
        { "429 with a good body", json(R"({"data":{"usage":20,"is_free_tier":true}})", 429), std::nullopt, 20 },
        { "connection dropped", reset, QString(), 20 },
        { "good again", json(kGood), std::nullopt, 12.5 },
    };
    auto s = make();
    s->connect("sk-or-secret");
    settle(*s);
    ASSERT_TRUE(s->info());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(kPath, c.reply);
        s->refresh();
        settle(*s);
        ASSERT_TRUE(s->info());
        EXPECT_EQ(s->info()->usage, c.usage);
        if (!c.error) {
            EXPECT_EQ(s->error(), std::nullopt);
        } else if (c.error->isEmpty()) { // a transport failure says what went wrong, in its own words
            EXPECT_TRUE(s->error() && !s->error()->isEmpty());
        } else {
            EXPECT_EQ(s->error(), c.error);
        }
        EXPECT_FALSE(s->error().value_or(QString()).contains("sk-or-secret"));
    }
    EXPECT_TRUE(s->info()->freeTier == false);
}

TEST_F(OpenRouterUsageServiceTest, ARefreshWhileFetchingStartsNothing)
{
    server.route(kPath, json(kGood, 200, 200));
    auto s = make();
    s->connect("k");
    QSignalSpy changes(s.get(), &OpenRouterUsageService::changed);
    s->refresh();
    s->refresh();
    EXPECT_EQ(changes.count(), 0);
    settle(*s);
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(server.requests().size(), 1);
}

// Answers depend on the key asked with, so a stale answer would show the wrong key's figures.
TEST_F(OpenRouterUsageServiceTest, ConnectOrDisconnectDuringAFetchDropsItsAnswer)
{
    server.respond(kPath, [](const Request& r) {
        const bool first = r.headers.value("authorization") == "Bearer first";
        return json(first ? R"({"data":{"usage":1}})" : R"({"data":{"usage":2}})", 200, first ? 300 : 0);
    });
    auto s = make();
    s->connect("first");
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    s->connect("second");
    EXPECT_EQ(s->info(), std::nullopt);
    settle(*s);
    ASSERT_EQ(server.requests().size(), 2);
    waitUntil([] { return false; }, 400); // the first answer's time has come and gone
    ASSERT_TRUE(s->info());
    EXPECT_EQ(s->info()->usage, 2);

    s->connect("first");
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 3; }));
    s->disconnect();
    EXPECT_FALSE(s->loading());
    EXPECT_FALSE(s->hasKey());
    EXPECT_EQ(stored(), std::nullopt);
    waitUntil([] { return false; }, 400);
    EXPECT_EQ(s->info(), std::nullopt);
    EXPECT_EQ(s->error(), std::nullopt);
    s->refresh();
    EXPECT_FALSE(s->loading());
}

TEST_F(OpenRouterUsageServiceTest, KeyringThatRefusesOrIsMissing)
{
    store->status = Status::Failed;
    auto s = make();
    s->connect("sk-or-secret");
    EXPECT_FALSE(s->hasKey());
    ASSERT_TRUE(s->error());
    EXPECT_FALSE(s->error()->contains("sk-or-secret"));
    EXPECT_FALSE(s->loading());

    // A keyring that answers late: the key is in use meanwhile and taken back when it refuses.
    store->status = Status::Ok;
    store->deferred = true;
    s->connect("sk-or-late");
    EXPECT_TRUE(s->hasKey());
    EXPECT_EQ(s->error(), std::nullopt);
    store->status = Status::Failed;
    store->answerAll();
    EXPECT_FALSE(s->hasKey());
    EXPECT_EQ(s->error(), "Couldn't save the key to your keyring.");
    EXPECT_FALSE(s->loading());
    store->deferred = false;

    // Without a keyring the key is used for this run and said to be unsaved.
    store->status = Status::Unavailable;
    Keychain memoryOnly(*store);
    auto t = std::make_unique<OpenRouterUsageService>(memoryOnly, *defaults, 2000);
    t->connect("sk-or-secret");
    EXPECT_TRUE(t->hasKey());
    EXPECT_TRUE(t->keyNotSaved());
    settle(*t);
    EXPECT_EQ(t->info(), goodInfo());
}

} // namespace
