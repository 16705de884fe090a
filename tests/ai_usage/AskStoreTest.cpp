/*
 * Checks how the ask store sorts questions, keeps its chat and reports failures. Currency
 * questions are answered from the rates service and other questions go to a language model
 * session, while both write into the last message of the chat. The first fixture runs the store on
 * a fake model, a fake clock and a loopback rates server, so a test decides when each word or
 * failure arrives. The second puts the real Ollama client behind the store and lets a loopback
 * server break off, vanish or keep talking. Work that crosses the network ends in the event loop,
 * so tests wait on a condition before they look at the result.
 */
#include "ai_usage/AskStore.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "platform/linux/OllamaLanguageModel.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeLanguageModel.h"
#include "widgets/RatesService.h"

#include <QTcpServer>
#include <gtest/gtest.h>

using Failure = platform::LanguageModel::Failure;
using Kind = platform::LanguageModel::Availability::Kind;
using Reply = testing::orvinta::LoopbackHttpServer::Reply;
using Stream = testing::orvinta::LoopbackHttpServer::Stream;
using Role = AskStore::ChatMessage::Role;
using testing::orvinta::FakeLanguageModel;
using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

namespace {

const QByteArray kRatesPath = "/v6/latest/USD";
// Rates are units per USD, so a pair without USD is a quotient: GBP to EUR is 0.5 / 0.8 = 0.625.
// SEK, NOK and BTC are absent, and MissingRates depends on that.
const QByteArray kRates = R"({"result":"success","base_code":"USD","rates":{"USD":1,"EUR":0.5,"GBP":0.8}})";

class AskStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Expected answers spell numbers such as 6.25 with a point, so the default locale is
        // pinned here and put back in TearDown.
        QLocale::setDefault(QLocale("en_US"));
        platform::Platform::install<platform::Clock>(clock);
        defaults = std::make_unique<platform::Defaults>(testing::orvinta::freshPath("ask"));
        // Primary and fallback both lead to the loopback server, so a failed load is not rescued
        // by a second source.
        defaults->setString("rates_primary_base_url", server.url("/").toString());
        defaults->setString("rates_fallback_base_url", server.url("/").toString());
    }
    void TearDown() override
    {
        store.reset();
        platform::Platform::install<platform::Clock>(nullptr);
        QLocale::setDefault(QLocale::system());
    }

    // A store whose rates were loaded `age` seconds ago (none when negative).
    AskStore& make(int ageSeconds = -1, const QByteArray& cached = R"({"USD":1,"EUR":0.5,"GBP":0.8})")
    {
        // The old store was built on *rates, which is replaced below, so it has to go first. A
        // reference returned by an earlier make() is dead from here on.
        store.reset();
        // A negative age writes nothing, but it doesn't clear the cache keys that an earlier
        // make() left in the same defaults either.
        if (ageSeconds >= 0) {
            defaults->setData("rates_cache", cached);
            // The date comes from the fake clock, so make(60) gives rates exactly one minute old
            // however slowly the test runs.
            defaults->setDate("rates_cache_date", clock->now().addSecs(-ageSeconds));
            defaults->setString("rates_source", "ExchangeRate-API");
        }
        rates = std::make_unique<RatesService>(*defaults, 2000);
        store = std::make_unique<AskStore>(*rates, model);
        // The fake model answers the check at once unless deferChecks is set, which is why tests
        // can send right after make().
        store->refreshStatus();
        return *store;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const auto& m : store->messages())
            out << (m.role == Role::user ? "user: " : "tova: ") + m.text;
        return out;
    }
    // Gives the last message whatever its role, and an empty string for an empty chat as well as
    // for an answer without words yet.
    QString reply() const { return store->messages().isEmpty() ? QString() : store->messages().last().text; }

    std::shared_ptr<testing::orvinta::FakeClock> clock = std::make_shared<testing::orvinta::FakeClock>();
    LoopbackHttpServer server;
    // One model serves every store a test makes, so sessionsMade keeps counting across make()
    // calls.
    FakeLanguageModel model;
    std::unique_ptr<platform::Defaults> defaults;
    std::unique_ptr<RatesService> rates;
    std::unique_ptr<AskStore> store;
};

} // namespace

TEST_F(AskStoreTest, StatusFollowsTheModelServer)
{
    struct Case {
        Kind kind;
        AskStore::Status expected;
    };
    const Case cases[] = {
        { Kind::available, { AskStore::Status::Kind::ready, {} } },
        { Kind::noServer, { AskStore::Status::Kind::unavailable, "No local model server answered at 127.0.0.1:11434." } },
        { Kind::noModel,
            { AskStore::Status::Kind::unavailable,
                "The local model server at 127.0.0.1:11434 has no model yet. Add one, then check again." } },
        { Kind::badAnswer,
            { AskStore::Status::Kind::unavailable, "The server at 127.0.0.1:11434 didn't answer like a local model server." } },
    };
    // Holds each check open until answerChecks(), which makes the checking state observable.
    model.deferChecks = true;
    AskStore& s = make();
    EXPECT_EQ(s.status().kind, AskStore::Status::Kind::checking);
    // A question sent while the check is still open is dropped, not queued: the chat is still
    // empty once the model turns out to be available.
    s.send("hello");
    EXPECT_TRUE(s.messages().isEmpty());
    for (const Case& c : cases) {
        model.availability = { c.kind, c.kind == Kind::available ? "tiny" : "" };
        s.refreshStatus();
        model.answerChecks();
        EXPECT_EQ(s.status(), c.expected);
        if (c.kind != Kind::available) {
            // Refused while unavailable, currency questions too.
            s.send("100 usd in eur");
            EXPECT_TRUE(s.messages().isEmpty());
        }
    }
    // The store has no cached rates here, so an accepted currency question would have shown up as
    // a request, and any other as a session.
    EXPECT_EQ(model.sessionsMade, 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AskStoreTest, ModelAnswersStreamIntoTheLastMessage)
{
    AskStore& s = make();
    // The surrounding spaces and the line break are trimmed from both the shown message and the
    // prompt.
    s.send("  \n what is a notch?  ");
    EXPECT_TRUE(s.busy());
    // The empty answer is added together with the question, and the streamed text then fills that
    // same message.
    EXPECT_EQ(texts(), QStringList({ "user: what is a notch?", "tova: " }));
    ASSERT_TRUE(model.session());
    EXPECT_EQ(model.session()->instructions, AskStore::persona());
    EXPECT_EQ(model.session()->prompts, QStringList { "what is a notch?" });

    // Busy: the second question is refused.
    s.send("another");
    EXPECT_EQ(s.messages().size(), 2);

    model.session()->stream("A cut");
    // Each call carries the whole text so far and replaces the previous one. Appending would give
    // "A cutA cut-out." here.
    model.session()->stream("A cut-out.");
    EXPECT_EQ(reply(), "A cut-out.");
    model.session()->finish();
    EXPECT_FALSE(s.busy());

    // The same session carries the next question.
    s.send("and?");
    EXPECT_EQ(model.sessionsMade, 1);
    EXPECT_EQ(model.session()->prompts, QStringList({ "what is a notch?", "and?" }));
    EXPECT_EQ(s.messages().size(), 4);
    EXPECT_TRUE(s.messages().at(0).id != s.messages().at(2).id);
}

TEST_F(AskStoreTest, CurrencyQuestionsAnsweredFromTheRates)
{
    server.route(kRatesPath, Reply { 200, kRates, "application/json", 100, {} });
    // Fresh rates: answered at once, no fetch, no model.
    AskStore& fresh = make(60);
    // 100 * 0.5 = 50. The cache is 60 seconds old, which still counts as fresh and reads as "1
    // min. ago".
    fresh.send("100 usd in eur");
    EXPECT_FALSE(fresh.busy());
    EXPECT_EQ(reply(), QStringLiteral("100 USD = 50 EUR\n1 USD = 0.5 EUR \u00b7 ExchangeRate-API \u00b7 updated 1 min. ago"));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(model.sessionsMade, 0);

    // Stale rates: one fetch, the answer when it ends.
    AskStore& stale = make(7200);
    // 10 / 0.8 * 0.5 = 6.25, with the codes found in lower case inside a sentence. The
    // two-hour-old cache forces a load, which renews the date, hence "just now".
    stale.send("what's 10 gbp to eur?");
    EXPECT_TRUE(stale.busy());
    EXPECT_EQ(reply(), "");
    ASSERT_TRUE(waitUntil([&] { return !stale.busy(); }));
    // The count covers the whole test, so it also confirms that the fresh question above fetched
    // nothing.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(reply(), QStringLiteral("10 GBP = 6.25 EUR\n1 GBP = 0.625 EUR \u00b7 ExchangeRate-API \u00b7 updated just now"));
}

TEST_F(AskStoreTest, MissingRates)
{
    struct Case {
        const char* name;
        const char* question;
        Reply rates;
        QString expected;
        bool toModel;
    };
    // SEK and NOK are recognised as currencies but have no rate, so the store names them itself.
    // BTC isn't recognised, so that question is passed to the model unchanged.
    const Case cases[] = {
        { "one well-known code without a rate", "100 usd to sek", { 200, kRates, "application/json", 0, {} },
            "I don't have a live rate for SEK right now. Try again in a little while.", false },
        { "two of them", "100 nok to sek", { 200, kRates, "application/json", 0, {} },
            "I don't have a live rate for NOK and SEK right now. Try again in a little while.", false },
        { "the load failed", "100 usd to sek", { 500, "", "text/plain", 0, {} },
            "I couldn't load exchange rates. Check your connection and try again.", false },
        { "a code nobody knows goes to the model", "1 btc in usd", { 200, kRates, "application/json", 0, {} }, "",
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(kRatesPath, c.rates);
        const int sessions = model.sessionsMade;
        // The cache is stale in every case, so each question meets the reply routed just above.
        AskStore& s = make(7200);
        s.send(c.question);
        // Waits for the rates and not for busy(), because the last case stays busy: nobody
        // finishes its model session.
        ASSERT_TRUE(waitUntil([&] { return !rates->loading(); }));
        EXPECT_EQ(reply(), c.expected);
        EXPECT_EQ(s.busy(), c.toModel);
        EXPECT_EQ(model.sessionsMade, sessions + (c.toModel ? 1 : 0));
        if (c.toModel) {
            EXPECT_EQ(model.session()->prompts, QStringList { c.question });
        }
    }
}

TEST_F(AskStoreTest, StopBeforeAndAfterTheFirstWords)
{
    AskStore& s = make();
    s.send("tell me");
    // Without any words the empty answer becomes "(stopped)". Further down, "Once upon" has
    // already arrived and is kept as it is.
    s.stop();
    EXPECT_EQ(reply(), "(stopped)");
    EXPECT_FALSE(s.busy());

    s.send("tell me more");
    model.session()->stream("Once upon");
    s.stop();
    EXPECT_EQ(reply(), "Once upon");
    EXPECT_FALSE(s.busy());

    // Stop also drops a currency answer still waiting for the rates.
    server.route(kRatesPath, Reply { 200, kRates, "application/json", 200, {} });
    AskStore& waiting = make(7200);
    waiting.send("5 usd to eur");
    waiting.stop();
    EXPECT_EQ(reply(), "(stopped)");
    EXPECT_FALSE(waiting.busy());
    // stop() doesn't end the load itself. The test lets it finish and then checks that 2.5 EUR
    // hasn't overwritten "(stopped)".
    ASSERT_TRUE(waitUntil([&] { return !rates->loading(); }));
    EXPECT_EQ(reply(), "(stopped)");
}

TEST_F(AskStoreTest, NewChatDuringAnAnswerIgnoresItsLateWords)
{
    // An answer that goes on a little after it was cancelled.
    model.finishOnCancel = false;
    AskStore& s = make();
    s.send("first");
    // This pointer is used again after newChat(), so the dropped session has to stay alive until
    // its finish() below.
    auto* old = model.session();
    old->stream("Fir");
    s.newChat();
    EXPECT_TRUE(s.messages().isEmpty());
    EXPECT_FALSE(s.busy());
    EXPECT_EQ(old->cancels, 1);

    s.send("second");
    auto* fresh = model.session();
    ASSERT_NE(fresh, old);
    EXPECT_EQ(fresh->prompts, QStringList { "second" });
    old->stream("First answer, late");
    // The late end must not clear busy() either, since that now belongs to "second", whose own
    // session hasn't finished.
    old->finish(Failure::cancelled);
    EXPECT_EQ(texts(), QStringList({ "user: second", "tova: " }));
    EXPECT_TRUE(s.busy());
    fresh->stream("Sec");
    fresh->finish();
    EXPECT_EQ(texts(), QStringList({ "user: second", "tova: Sec" }));
    EXPECT_FALSE(s.busy());

    // A late currency answer of an abandoned chat is ignored as well.
    model.finishOnCancel = true;
    server.route(kRatesPath, Reply { 200, kRates, "application/json", 150, {} });
    AskStore& c = make(7200);
    c.send("5 usd to eur");
    c.newChat();
    // "hello" puts a new empty answer last, exactly where a late currency result would land if it
    // were not tied to its own chat.
    c.send("hello");
    ASSERT_TRUE(waitUntil([&] { return !rates->loading(); }));
    EXPECT_EQ(texts(), QStringList({ "user: hello", "tova: " }));
    EXPECT_TRUE(c.busy());
}

TEST_F(AskStoreTest, Errors)
{
    struct Case {
        Failure failure;
        QString partial;
        QString expected;
    };
    // Only some failures keep the partial text: other and tooLong append a note to it, while
    // contextWindowExceeded and generation replace "Some" with their message.
    const Case cases[] = {
        { Failure::contextWindowExceeded, "Some", "This chat got too long for the local model. Start a new chat and ask again." },
        { Failure::guardrailViolation, "", "The local model can't help with that one." },
        { Failure::generation, "Some", "Something went wrong with the local model. Try again." },
        { Failure::other, "", "Something went wrong. Try again." },
        { Failure::other, "Some", "Some\n\n(The answer was cut off.)" },
        { Failure::unreachable, "", "No local model server answered at 127.0.0.1:11434." },
        // An answer cut at its bound is never passed off as complete.
        { Failure::tooLong, "", "The answer was too long to show." },
        { Failure::tooLong, "Some", "Some\n\n(The answer was too long and was cut off.)" },
    };
    // One store runs through all cases, so each failure must also leave it ready to take the next
    // question.
    AskStore& s = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        s.send("question");
        if (!c.partial.isEmpty())
            model.session()->stream(c.partial);
        // The session is looked up again each time because a failure can make the store start a
        // new one, as it does after a context overflow.
        model.session()->finish(c.failure);
        EXPECT_EQ(reply(), c.expected);
        EXPECT_FALSE(s.busy());
    }
}

TEST_F(AskStoreTest, AfterTheContextOverflowTheNextQuestionStartsAFreshSession)
{
    AskStore& s = make();
    s.send("one");
    model.session()->finish(Failure::contextWindowExceeded);
    // The failed session is dropped later from the event loop, not inside its own finish(). The
    // result is ignored because the next line reports the count.
    waitUntil([&] { return model.liveSessions() == 0; }, 1000);
    EXPECT_EQ(model.liveSessions(), 0);
    s.send("two");
    EXPECT_EQ(model.sessionsMade, 2);
    // The new session gets the persona and "two" but not the earlier question, although the chat
    // on screen keeps all four messages.
    EXPECT_EQ(model.session()->prompts, QStringList { "two" });
    EXPECT_EQ(model.session()->instructions, AskStore::persona());
    model.session()->stream("Fine.");
    model.session()->finish();
    EXPECT_EQ(texts(),
        QStringList({ "user: one", "tova: This chat got too long for the local model. Start a new chat and ask again.",
            "user: two", "tova: Fine." }));
}

// The store on the real model client, its server on loopback: what a user meets when the server
// breaks off, is not there, or is left behind by a new chat.
class AskStoreServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<platform::Defaults>(testing::orvinta::freshPath("ask"));
        defaults->setString("ask_model_url", server.url("").toString());
        server.route("/api/tags", Reply { 200, R"({"models":[{"name":"tiny"}]})", "application/json", 0, {} });
        rates = std::make_unique<RatesService>(*defaults, 2000);
        model = std::make_unique<platform::OllamaLanguageModel>(*defaults);
        store = std::make_unique<AskStore>(*rates, *model);
        store->refreshStatus();
        // The real client checks over the network, so the store isn't ready at once. A failed
        // assertion here keeps the test body from running.
        ASSERT_TRUE(waitUntil([&] { return store->status().kind == AskStore::Status::Kind::ready; }));
    }
    void TearDown() override
    {
        store.reset();
        // Lets the store's deferred drops run while the model still exists.
        waitUntil([] { return false; }, 50);
    }
    // One newline-ended piece of a streamed chat answer, marked as not done. The piece is pasted
    // in unescaped, so it must not hold quotes or backslashes.
    static QByteArray line(const QByteArray& piece)
    {
        return R"({"message":{"role":"assistant","content":")" + piece + R"("},"done":false})" "\n";
    }
    QString reply() const { return store->messages().isEmpty() ? QString() : store->messages().last().text; }

    LoopbackHttpServer server;
    std::unique_ptr<platform::Defaults> defaults;
    std::unique_ptr<RatesService> rates;
    std::unique_ptr<platform::OllamaLanguageModel> model;
    std::unique_ptr<AskStore> store;
};

TEST_F(AskStoreServerTest, AnAnswerBrokenOffSaysItWasCutOff)
{
    // The stream ends after two pieces without one that says done, which is how the client can
    // tell a broken answer from a complete one.
    server.route("/api/chat", Stream { 200, { { 0, line("Half an") }, { 20, line(" answer") } } });
    store->send("tell me");
    ASSERT_TRUE(waitUntil([&] { return !store->busy(); }));
    EXPECT_EQ(reply(), "Half an answer\n\n(The answer was cut off.)");
}

TEST_F(AskStoreServerTest, NoServerNamesTheAddress)
{
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Once the socket is closed nothing listens there, so
    // the connection fails.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    // The server went away after the check found it.
    defaults->setString("ask_model_url", QString("http://127.0.0.1:%1").arg(port));
    store->send("hello");
    ASSERT_TRUE(waitUntil([&] { return !store->busy(); }));
    // The message names the port set after the check, so the address is read again for the
    // question and not remembered from SetUp.
    EXPECT_EQ(reply(), QString("No local model server answered at 127.0.0.1:%1.").arg(port));
}

TEST_F(AskStoreServerTest, ANewChatOutsideEventDeliveryAbortsTheAnswer)
{
    // An answer that keeps coming for far longer than the test waits.
    QList<QPair<int, QByteArray>> pieces;
    for (int i = 0; i < 2000; ++i)
        pieces.append({ 10, line("word ") });
    server.route("/api/chat", Stream { 200, pieces });
    store->send("talk");
    // Two pieces have to be on screen first, so that newChat() meets a request that is really
    // streaming.
    ASSERT_TRUE(waitUntil([&] { return reply().startsWith("word word"); }));
    // Called straight from here, not from an event: the dropped session must take its request
    // along, not leave it streaming into a session that is gone.
    store->newChat();
    EXPECT_TRUE(waitUntil([&] { return server.aborts() == 1; }));
    EXPECT_TRUE(store->messages().isEmpty());
    EXPECT_FALSE(store->busy());
}
