/*
 * Runs the client for a local model server against a scripted loopback HTTP server, so each test
 * decides what is sent, in which pieces and with which pauses. The fixture points the
 * ask_model_url setting at that server. check() asks /api/tags for a usable model, while ask()
 * posts a question to /api/chat and collects the growing text and the ending in an Answer. A route
 * has to be set before the question that uses it, and callbacks arrive while waitUntil runs the
 * event loop, except for a cancel, which reports at once.
 */
#include "platform/Defaults.h"
#include "platform/linux/OllamaLanguageModel.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <gtest/gtest.h>

using platform::LanguageModel;
using platform::OllamaLanguageModel;
using Availability = LanguageModel::Availability;
using Failure = LanguageModel::Failure;
using Stream = testing::orvinta::LoopbackHttpServer::Stream;
using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

namespace {

// Builds one line of a streamed answer: a compact JSON object followed by the newline that ends
// it. Compact output matters, since an indented object would spread over several lines.
QByteArray line(const QString& piece, bool done = false)
{
    return QJsonDocument(QJsonObject { { "model", "tiny" },
                             { "message", QJsonObject { { "role", "assistant" }, { "content", piece } } },
                             { "done", done } })
               .toJson(QJsonDocument::Compact)
        + "\n";
}

// Carries no text, so it ends an answer without adding a snapshot.
const QByteArray kDone = R"({"model":"tiny","message":{"role":"assistant","content":""},"done":true})" "\n";

// How an answer that completed finishes.
const std::optional<std::optional<Failure>> kCompleted { std::in_place, std::nullopt };

// What one question ends with.
struct Answer {
    QStringList snapshots;
    // The outer optional is empty until the finish callback has run. The inner one is empty when
    // the answer completed and holds the reason when it failed, so "not finished" and "finished
    // without failure" stay apart.
    std::optional<std::optional<Failure>> finished;
};

class OllamaLanguageModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh path keeps the ask_model and ask_model_url set by one test out of the next.
        defaults = std::make_unique<platform::Defaults>(testing::orvinta::freshPath("model"));
        defaults->setString("ask_model_url", server.url("").toString());
        // Both time-outs are short so that the tests of a silent server end quickly. The second
        // one limits the silence inside an answer; the test with a long answer raises only that
        // one.
        model = std::make_unique<OllamaLanguageModel>(*defaults, OllamaLanguageModel::Timeouts { 400, 400 });
    }

    // Turns the callback into a return value. Empty means that nothing came within 5 seconds, far
    // longer than the 400 ms time-out, so it never equals an expected Availability.
    std::optional<Availability> check()
    {
        std::optional<Availability> result;
        QObject context;
        model->checkAvailability(&context, [&](const Availability& a) { result = a; });
        waitUntil([&] { return result.has_value(); }, 5000);
        return result;
    }

    // The callbacks write to answer by reference after this returns, so it has to live until the
    // request has finished or its session is gone.
    void ask(LanguageModel::Session& session, const QString& prompt, Answer& answer)
    {
        session.respond(
            prompt, [&answer](const QString& s) { answer.snapshots << s; },
            [&answer](std::optional<Failure> f) { answer.finished = f; });
    }
    bool finished(const Answer& answer) { return waitUntil([&] { return answer.finished.has_value(); }, 5000); }

    // Members are destroyed in reverse order: the model first, then the settings it was given by
    // reference, then the server.
    LoopbackHttpServer server;
    std::unique_ptr<platform::Defaults> defaults;
    std::unique_ptr<OllamaLanguageModel> model;
};

} // namespace

TEST_F(OllamaLanguageModelTest, Availability)
{
    using Reply = LoopbackHttpServer::Reply;
    struct Case {
        const char* name;
        Reply tags;
        QString chosen;
        Availability expected;
    };
    const QByteArray two = R"({"models":[{"name":"llama3.2:latest"},{"name":"qwen2.5:0.5b"}]})";
    // With no name chosen, the first model listed is taken. A chosen name may leave out the tag:
    // llama3.2 matches llama3.2:latest and is reported as it was set. A chosen name that is not
    // listed gives noModel, with no fallback to another model.
    const Case cases[] = {
        { "no models", { 200, R"({"models":[]})", "application/json", 0, {} }, "", { Availability::Kind::noModel, {} } },
        { "one model", { 200, R"({"models":[{"name":"tiny:1b","size":1}]})", "application/json", 0, {} }, "",
            { Availability::Kind::available, "tiny:1b" } },
        { "first of two", { 200, two, "application/json", 0, {} }, "", { Availability::Kind::available, "llama3.2:latest" } },
        { "the chosen one", { 200, two, "application/json", 0, {} }, "qwen2.5:0.5b",
            { Availability::Kind::available, "qwen2.5:0.5b" } },
        { "chosen without its tag", { 200, two, "application/json", 0, {} }, "llama3.2",
            { Availability::Kind::available, "llama3.2" } },
        { "chosen but not there", { 200, two, "application/json", 0, {} }, "mistral", { Availability::Kind::noModel, {} } },
        { "not a model server", { 200, "<html></html>", "text/html", 0, {} }, "", { Availability::Kind::badAnswer, {} } },
        { "an error", { 500, R"({"error":"boom"})", "application/json", 0, {} }, "", { Availability::Kind::badAnswer, {} } },
        // Nested past what the parser goes into: refused by it, never recursed into.
        { "nested half a million deep", { 200, QByteArray(500000, '[') + QByteArray(500000, ']'), "application/json", 0, {} },
            "", { Availability::Kind::badAnswer, {} } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same model object serves every row, so the list and the chosen name have to be read
        // anew at each check.
        server.route("/api/tags", c.tags);
        defaults->setString("ask_model", c.chosen);
        EXPECT_EQ(check(), c.expected);
    }
    EXPECT_EQ(server.requests().last().method, "GET");
}

TEST_F(OllamaLanguageModelTest, NothingListeningOrASilentServer)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    defaults->setString("ask_model_url", QString("http://127.0.0.1:%1").arg(port));
    // A refused connection and a silent server both count as noServer; badAnswer is for a server
    // that did reply.
    EXPECT_EQ(check(), (Availability { Availability::Kind::noServer, {} }));

    // A server that takes the connection and never answers: the check returns at once and
    // answers "no server" after its time-out.
    defaults->setString("ask_model_url", server.url("").toString());
    server.route("/api/tags", Stream { 200, {}, true, true });
    // Done by hand instead of through check(), which would hide whether the callback ran inside
    // the call.
    std::optional<Availability> result;
    QObject context;
    model->checkAvailability(&context, [&](const Availability& a) { result = a; });
    EXPECT_FALSE(result.has_value());
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, (Availability { Availability::Kind::noServer, {} }));
}

TEST_F(OllamaLanguageModelTest, AnswersStreamInAndTheSessionKeepsTheChat)
{
    server.route("/api/tags", LoopbackHttpServer::Reply { 200, R"({"models":[{"name":"tiny"}]})", "application/json", 0, {} });
    // The name "tiny" expected in the chat request comes from this check. It is also request 0 in
    // the server's list, so the two chats are requests 1 and 2.
    ASSERT_EQ(check()->model, "tiny");
    // Lines split across pieces and several lines in one piece.
    const QByteArray all = line("Hel") + line("lo") + line(", there") + kDone;
    // The cut falls between the "l" and the "o" of the second line. The pieces are then the first
    // 5 bytes, the rest of line one with half of line two, and the remainder. The third piece
    // therefore completes three lines at once: "lo", ", there" and the closing one.
    const qsizetype cut = all.indexOf("lo") + 1;
    server.route("/api/chat", Stream { 200, { { 0, all.left(5) }, { 30, all.mid(5, cut - 5) }, { 30, all.mid(cut) } } });
    auto session = model->makeSession("Be brief.");
    Answer first;
    ask(*session, "Hi", first);
    ASSERT_TRUE(finished(first));
    EXPECT_EQ(first.finished, kCompleted);
    // One snapshot per piece that added words, each the whole answer so far.
    ASSERT_FALSE(first.snapshots.isEmpty());
    EXPECT_EQ(first.snapshots.last(), "Hello, there");
    // The network may join pieces, so the number of snapshots is left open; what must hold is that
    // each extends the one before it.
    for (qsizetype i = 1; i < first.snapshots.size(); ++i)
        EXPECT_TRUE(first.snapshots[i].startsWith(first.snapshots[i - 1]) && first.snapshots[i] != first.snapshots[i - 1]);

    const auto body = [&](int i) { return QJsonDocument::fromJson(server.requests().at(i).body).object(); };
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests().at(1).method, "POST");
    EXPECT_EQ(server.requests().at(1).path, "/api/chat");
    EXPECT_EQ(body(1).value("model").toString(), "tiny");
    EXPECT_EQ(body(1).value("stream").toBool(), true);
    EXPECT_EQ(body(1).value("messages").toArray(),
        (QJsonArray { QJsonObject { { "role", "system" }, { "content", "Be brief." } },
            QJsonObject { { "role", "user" }, { "content", "Hi" } } }));

    // The next question carries the whole chat; the last line may come without its newline.
    server.route("/api/chat", Stream { 200, { { 0, line("Sure") + kDone.trimmed() } } });
    Answer second;
    ask(*session, "More?", second);
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second.finished, kCompleted);
    // Both lines arrive together and the closing one has no text, which leaves a single snapshot.
    EXPECT_EQ(second.snapshots, QStringList { "Sure" });
    // The first answer goes back as one assistant message with the joined text, not as the three
    // parts it was streamed in.
    EXPECT_EQ(body(2).value("messages").toArray(),
        (QJsonArray { QJsonObject { { "role", "system" }, { "content", "Be brief." } },
            QJsonObject { { "role", "user" }, { "content", "Hi" } },
            QJsonObject { { "role", "assistant" }, { "content", "Hello, there" } },
            QJsonObject { { "role", "user" }, { "content", "More?" } } }));
}

TEST_F(OllamaLanguageModelTest, Failures)
{
    struct Case {
        const char* name;
        Stream stream;
        std::optional<Failure> expected;
        // What the last snapshot showed: what the answer keeps.
        QString shown;
    };
    // An error that speaks of the context gives contextWindowExceeded, whether it is a line inside
    // a 200 answer or the body of an HTTP error; other errors from the server give generation. An
    // answer that breaks off, stalls or is not JSON gives other, and one that never starts gives
    // unreachable.
    const Case cases[] = {
        { "an error line about the context", { 200, { { 0, line("Part") + R"({"error":"input exceeds the context length"})" "\n" } } },
            Failure::contextWindowExceeded, "Part" },
        { "another error line", { 200, { { 0, line("Part") }, { 20, R"({"error":"model crashed"})" "\n" } } },
            Failure::generation, "Part" },
        { "an HTTP error about the context", { 400, { { 0, R"({"error":"prompt is longer than the context window"})" } } },
            Failure::contextWindowExceeded, "" },
        { "another HTTP error", { 404, { { 0, R"({"error":"model 'tiny' not found"})" } } }, Failure::generation, "" },
        { "cut short before done", { 200, { { 0, line("Par") } } }, Failure::other, "Par" },
        { "not JSON", { 200, { { 0, "<html>\n" } } }, Failure::other, "" },
        { "silent past the time-out", { 200, { { 0, line("A") } }, true }, Failure::other, "A" },
        { "no answer at all past the time-out", { 200, {}, true, true }, Failure::unreachable, "" },
        // Past its bounds an answer is cut off there, and says so.
        { "a line longer than a line may be", { 200, { { 0, line("Part") }, { 20, QByteArray(100 * 1024, 'x') } } },
            Failure::tooLong, "Part" },
        { "more text than the chat shows",
            { 200, { { 0, line(QString(20000, 'a')) + line(QString(20000, 'b')) + line(QString(20000, 'c')) } } },
            Failure::tooLong, QString(20000, 'a') + QString(32 * 1024 - 20000, 'b') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/api/chat", c.stream);
        // A new session for each row, so no chat is carried over from the row before.
        auto session = model->makeSession("p");
        Answer answer;
        ask(*session, "q", answer);
        ASSERT_TRUE(finished(answer));
        EXPECT_EQ(answer.finished, std::optional<std::optional<Failure>>(c.expected));
        // Text shown before a failure stays. In the last row the bound is 32 * 1024 = 32768
        // characters: the first line takes 20000, the second fills the remaining 12768, and
        // nothing of the third is shown.
        EXPECT_EQ(answer.snapshots.isEmpty() ? QString() : answer.snapshots.last(), c.shown);
    }
}

TEST_F(OllamaLanguageModelTest, AnAnswerThatKeepsComingOutlivesTheTimeOut)
{
    // The gaps stay far inside the time-out, so a busy machine cannot stretch one past it; the
    // whole answer takes well over it.
    model = std::make_unique<OllamaLanguageModel>(*defaults, OllamaLanguageModel::Timeouts { 400, 2500 });
    QList<QPair<int, QByteArray>> pieces;
    for (int i = 0; i < 40; ++i)
        pieces.append({ 100, line("x") });
    // With this one, 41 gaps of 100 ms make about 4.1 seconds against a limit of 2.5, so the limit
    // has to count from the latest piece and not from the start.
    pieces.append({ 100, kDone });
    server.route("/api/chat", Stream { 200, pieces });
    auto session = model->makeSession("p");
    Answer answer;
    ask(*session, "q", answer);
    // finished() gives up after 5 seconds, too close to the 4.1 this answer needs.
    ASSERT_TRUE(waitUntil([&] { return answer.finished.has_value(); }, 30000));
    EXPECT_EQ(answer.finished, kCompleted);
    EXPECT_EQ(answer.snapshots.last(), QString(40, 'x'));
}

TEST_F(OllamaLanguageModelTest, CancelAbortsTheRequest)
{
    server.route("/api/chat", Stream { 200, { { 0, line("Hel") } }, true });
    auto session = model->makeSession("p");
    Answer answer;
    ask(*session, "q", answer);
    // Waiting for the first text makes sure that the request is under way when it is cancelled.
    ASSERT_TRUE(waitUntil([&] { return !answer.snapshots.isEmpty(); }));
    session->cancel();
    // No events are run in between, so cancel() itself has to report the ending before it returns.
    EXPECT_EQ(answer.finished, std::optional<std::optional<Failure>>(Failure::cancelled));
    EXPECT_TRUE(waitUntil([&] { return server.aborts() == 1; }));

    // Dropping a session mid-answer aborts too, and calls back nothing.
    Answer dropped;
    // A cancelled session can be asked again; this opens a new request.
    ask(*session, "again", dropped);
    ASSERT_TRUE(waitUntil([&] { return !dropped.snapshots.isEmpty(); }));
    session.reset();
    EXPECT_TRUE(waitUntil([&] { return server.aborts() == 2; }));
    EXPECT_FALSE(dropped.finished.has_value());

    // Cancelled and dropped at once, outside event delivery, where the cancelled request's
    // deferred deletion would wait for an event loop to return: it goes with the session, even
    // while the answer keeps coming faster than the time-out.
    QList<QPair<int, QByteArray>> pieces;
    // 500 pieces 40 ms apart last 20 seconds, with each gap a tenth of the 400 ms time-out, so the
    // time-out cannot be what ends this request.
    for (int i = 0; i < 500; ++i)
        pieces.append({ 40, line("x") });
    server.route("/api/chat", Stream { 200, pieces });
    session = model->makeSession("p");
    Answer last;
    ask(*session, "last", last);
    ASSERT_TRUE(waitUntil([&] { return !last.snapshots.isEmpty(); }));
    session->cancel();
    session.reset();
    EXPECT_TRUE(waitUntil([&] { return server.aborts() == 3; }));
}

TEST_F(OllamaLanguageModelTest, AQuestionWithNothingListeningIsUnreachable)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    // The port is read before close(), after which serverPort() would give 0.
    defaults->setString("ask_model_url", QString("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    // The model was built in SetUp while the setting held another address, so this also needs the
    // address to be read at the time of use.
    auto session = model->makeSession("p");
    Answer answer;
    ask(*session, "q", answer);
    ASSERT_TRUE(finished(answer));
    EXPECT_EQ(answer.finished, std::optional<std::optional<Failure>>(Failure::unreachable));
}

TEST_F(OllamaLanguageModelTest, AddressComesFromTheSetting)
{
    // A missing address and one that is not HTTP both fall back to the default on this machine,
    // while an HTTP address on another host is taken as it is.
    defaults->remove("ask_model_url");
    EXPECT_EQ(model->address(), QUrl("http://127.0.0.1:11434"));
    defaults->setString("ask_model_url", "ftp://elsewhere");
    EXPECT_EQ(model->address(), QUrl("http://127.0.0.1:11434"));
    defaults->setString("ask_model_url", "http://gpu-box.lan:11434");
    EXPECT_EQ(model->address(), QUrl("http://gpu-box.lan:11434"));
}
