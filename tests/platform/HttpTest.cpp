/*
 * Checks the HTTP client from request to completion: statuses, error texts, size bounds,
 * redirects, threads and the choice of a service's base address. Apart from the base address
 * table, the tests set up loopback servers, send through the shared Http instance and compare both
 * the response and what the server logged. fetch makes the asynchronous send a blocking call;
 * watch does the same while it samples timer gaps and memory. Both give up after their own wait,
 * so a test first checks that a response came at all.
 */
#include "platform/Http.h"
#include "platform/Platform.h"
#include "support/LoopbackHttpServer.h"
#include "support/ResidentMemory.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using platform::Http;
using platform::HttpRequest;
using platform::HttpResponse;
using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::LoopbackHttpServerThread;
using Stream = testing::orvinta::LoopbackHttpServer::Stream;
using testing::orvinta::waitUntil;

namespace {

using testing::orvinta::kResidentMemoryTellsWhatIsKept;

// Sends and waits until the completion has run, or returns an empty optional after waitMs. A
// failed request still yields a response, so empty means that nothing completed in time.
std::optional<HttpResponse> fetch(HttpRequest request, int waitMs = 5000)
{
    std::optional<HttpResponse> result;
    // Declared after result and so destroyed before it: once the context is gone a late answer is
    // not delivered, and the callback can't write to a local that no longer exists.
    QObject context;
    platform::Platform::get<Http>().send(std::move(request), &context,
        [&](const HttpResponse& r) { result = r; });
    waitUntil([&] { return result.has_value(); }, waitMs);
    return result;
}

HttpRequest get(const QUrl& url)
{
    HttpRequest r;
    r.url = url;
    return r;
}

// This process's resident memory.
qint64 residentBytes()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field of statm counts resident pages, so 1200 pages of 4096 bytes give 4915200. A
    // missing field converts to 0.
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// What the main thread saw while a request ran: whether its timer kept firing, and how much the
// process's memory grew.
struct Watched {
    std::optional<HttpResponse> response;
    // Longest time between two ticks of the 10 ms timer, which includes the time spent taking
    // lines.
    qint64 longestGapMs = 0;
    // Highest sample above the level before sending, so memory that was freed again by the end
    // still counts.
    qint64 memoryGrowth = 0;
    int linesHanded = 0;
};

// Sends request and watches the main thread until it completes; each handing of lines costs
// busyMs of the main thread's time, as drawing what came in would.
Watched watch(HttpRequest request, int busyMs, int waitMs = 60000)
{
    Watched seen;
    const qint64 before = residentBytes();
    qint64 peak = before;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // restart returns the time since the last tick and begins the next gap in one step.
        seen.longestGapMs = std::max(seen.longestGapMs, sinceTick.restart());
        peak = std::max(peak, residentBytes());
    });
    ticker.start(10);
    // A request without a line handler must stay without one, because setting it would switch the
    // request from one body to lines. The caller's handler is replaced and never called; it only
    // selects the mode.
    if (request.onLines) {
        request.onLines = [&seen, busyMs](const QList<QByteArray>& lines) {
            seen.linesHanded += int(lines.size());
            QThread::msleep(busyMs);
        };
    }
    QObject context;
    platform::Platform::get<Http>().send(std::move(request), &context, [&](const HttpResponse& r) { seen.response = r; });
    waitUntil([&] { return seen.response.has_value(); }, waitMs);
    // One more sample at the end catches growth since the last tick.
    seen.memoryGrowth = std::max(peak, residentBytes()) - before;
    return seen;
}

} // namespace

TEST(HttpTest, StatusBodyAndErrorText)
{
    LoopbackHttpServer server;
    server.route("/ok", { 200, R"({"a":1})", "application/json", 0, { { "X-Extra", "yes" } } });
    server.route("/created", { 201, "made", "text/plain", 0, {} });
    server.route("/gone", { 404, "nothing here", "text/plain", 0, {} });
    server.route("/broken", { 500, "oops", "text/plain", 0, {} });
    server.route("/limited", { 429, "", "text/plain", 0, {} });
    struct Case {
        const char* path;
        int status;
        QByteArray body;
        QString error;
    };
    // Any status outside the 2xx range shown here gives an error text but keeps its body. The last
    // path has no route and gets the server's own 404.
    const Case cases[] = {
        { "/ok", 200, R"({"a":1})", "" },
        { "/created", 201, "made", "" },
        { "/gone", 404, "nothing here", "HTTP 404" },
        { "/broken", 500, "oops", "HTTP 500" },
        { "/limited", 429, "", "HTTP 429" },
        { "/unrouted", 404, "not found", "HTTP 404" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto response = fetch(get(server.url(c.path)));
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(response->body, c.body);
        EXPECT_EQ(response->error, c.error);
        EXPECT_EQ(response->ok(), c.error.isEmpty());
    }
    // The server sent X-Extra, so the lookup must ignore case.
    EXPECT_EQ(fetch(get(server.url("/ok")))->header("x-extra"), "yes");
}

TEST(HttpTest, SendsMethodHeadersAndBodyAsGiven)
{
    LoopbackHttpServer server;
    server.route("/post", { 200, "{}", "application/json", 0, {} });
    // %2B must reach the server as written: decoded to + it could be taken for a space.
    HttpRequest request = get(server.url("/post?q=a%2Bb"));
    request.method = "POST";
    request.headers = { { "User-Agent", "Orvinta/1.0" }, { "Content-Type", "application/json" } };
    request.body = R"({"x":true})";
    ASSERT_TRUE(fetch(request).has_value());
    ASSERT_EQ(server.requests().size(), 1);
    const auto& seen = server.requests().first();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/post?q=a%2Bb");
    EXPECT_EQ(seen.headers.value("user-agent"), "Orvinta/1.0");
    EXPECT_EQ(seen.body, R"({"x":true})");
}

TEST(HttpTest, TransportFailuresHaveNoStatus)
{
    LoopbackHttpServer server;
    server.route("/slow", { 200, "late", "text/plain", 3000, {} });
    HttpRequest slow = get(server.url("/slow"));
    // Well under the server's 3000 ms delay and fetch's 5000 ms wait, so the request's own timeout
    // is what ends it.
    slow.timeoutMs = 200;
    const auto timedOut = fetch(slow);
    ASSERT_TRUE(timedOut.has_value());
    EXPECT_EQ(timedOut->status, 0);
    EXPECT_EQ(timedOut->error, "The request timed out.");
    EXPECT_TRUE(timedOut->body.isEmpty());

    // A port nobody listens on any more.
    QTcpServer probe;
    // Port 0 lets the system pick a free port; once the probe is closed, connecting there is
    // refused.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    const auto refused = fetch(get(QUrl(QString("http://127.0.0.1:%1/x").arg(port))));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->status, 0);
    EXPECT_FALSE(refused->error.isEmpty());
}

TEST(HttpTest, CapsTheAnswerSize)
{
    LoopbackHttpServer server;
    server.route("/big", { 200, QByteArray(10000, 'x'), "text/plain", 0, {} });
    HttpRequest request = get(server.url("/big"));
    // One byte less than the answer. The bound is inclusive: 10000 bytes fail against 9999 and
    // pass against 10000, and a failed answer keeps none of its body.
    request.maxBodyBytes = 9999;
    const auto capped = fetch(request);
    ASSERT_TRUE(capped.has_value());
    EXPECT_EQ(capped->error, "The answer is too large.");
    EXPECT_TRUE(capped->tooLarge);
    EXPECT_TRUE(capped->body.isEmpty());

    request.maxBodyBytes = 10000;
    const auto fits = fetch(request);
    ASSERT_TRUE(fits.has_value());
    EXPECT_TRUE(fits->ok());
    EXPECT_EQ(fits->body.size(), 10000);
}

// An answer that comes fast and never ends, with lines of 60 KB: whatever its framing, it ends
// at its bound as a failure that says so, the connection is dropped (the server stops sending),
// Qt buffers no more than a bounded piece ahead of the main thread however slowly that takes the
// lines, and the main thread's timer keeps firing throughout.
TEST(HttpTest, AnAnswerThatNeverEndsStopsAtItsBound)
{
    // 61440 bytes with the newline, under the 65536 allowed for a line, so only the total can end
    // these answers. Without the newline the pieces join into one line, and the second brings it
    // to 122880, over the line bound.
    const QByteArray line = QByteArray(60 * 1024 - 1, 'x') + '\n';
    LoopbackHttpServerThread server([&](LoopbackHttpServer& s) {
        s.route("/chunked", Stream { 200, {}, false, false, line });
        s.route("/unframed", Stream { 200, {}, false, false, line, true });
        s.route("/one-long-line", Stream { 200, {}, false, false, QByteArray(60 * 1024, 'x') });
    });
    constexpr qint64 kStreamBound = 48 * 1024 * 1024;
    struct Case {
        const char* name;
        const char* path;
        bool lines;
        qint64 maxBodyBytes;
        QString error;
    };
    const Case cases[] = {
        { "lines as they come", "/chunked", true, kStreamBound, "The answer is too large." },
        { "lines, no stated length", "/unframed", true, kStreamBound, "The answer is too large." },
        { "a line that never ends", "/one-long-line", true, kStreamBound, "A line of the answer is too long." },
        { "one body", "/chunked", false, 4 * 1024 * 1024, "The answer is too large." },
        { "one body, no stated length", "/unframed", false, 4 * 1024 * 1024, "The answer is too large." },
    };
    // The server's count of dropped connections runs on across the cases. Each must add one, and
    // taking the count over afterwards keeps a failed case from upsetting the next.
    int dropped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request = get(server.url(c.path));
        request.maxBodyBytes = c.maxBodyBytes;
        request.maxLineBytes = 64 * 1024;
        if (c.lines)
            request.onLines = [](const QList<QByteArray>&) {};
        const Watched seen = watch(request, 3);
        ASSERT_TRUE(seen.response.has_value());
        // The status had arrived before the bound was hit, so it stays 200 and only the error
        // tells of the failure. A timeout before any answer gives 0 instead.
        EXPECT_EQ(seen.response->status, 200);
        EXPECT_EQ(seen.response->error, c.error);
        EXPECT_TRUE(seen.response->tooLarge);
        EXPECT_FALSE(seen.response->ok());
        EXPECT_TRUE(seen.response->body.isEmpty());
        if (c.lines && c.error == "The answer is too large.") {
            // 48 MiB holds about 819 lines of 61440 bytes, so more than 500 shows that lines were
            // handed on long before the end.
            EXPECT_GT(seen.linesHanded, 500);
        }
        // Far below the bound for the lines handed on; about the bound for a body kept whole.
        if (kResidentMemoryTellsWhatIsKept) {
            // Lines may add 24 MiB, half of what was streamed; a body gets its 4 MiB bound on top,
            // 28 MiB in all.
            EXPECT_LT(seen.memoryGrowth, (c.lines ? 0 : c.maxBodyBytes) + 24 * 1024 * 1024);
        }
        EXPECT_LT(seen.longestGapMs, 1500);

        // Dropped, not ignored: the server sees the connection closed.
        EXPECT_TRUE(waitUntil([&] { return server.aborts() == dropped + 1; }));
        dropped = server.aborts();
    }
}

TEST(HttpTest, ADeclaredLengthOverTheBoundFailsBeforeTheBody)
{
    // States 10 GB, sends one byte and waits: only the stated length can end this early.
    Stream huge { 200, { { 0, "x" } }, true };
    huge.unframed = true;
    // 10737418240 does not fit in 32 bits; the LL makes the whole product 64-bit.
    huge.statedLength = 10LL * 1024 * 1024 * 1024;
    LoopbackHttpServer server;
    server.route("/huge", huge);
    HttpRequest request = get(server.url("/huge"));
    // Longer than the 20 seconds fetch waits, so a timeout can't pass for the early refusal.
    request.timeoutMs = 60000;
    request.maxBodyBytes = 1024 * 1024;
    const auto response = fetch(request, 20000);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->error, "The answer is too large.");
    EXPECT_TRUE(response->tooLarge);
    EXPECT_TRUE(waitUntil([&] { return server.aborts() == 1; }));
}

TEST(HttpTest, SecretsNeverFollowARedirectToAnotherOrigin)
{
    // Both servers are on loopback and differ by port, which is enough to make them different
    // origins.
    LoopbackHttpServer elsewhere;
    elsewhere.route("/landing", { 200, "elsewhere", "text/plain", 0, {} });
    LoopbackHttpServer server;
    server.route("/away", { 302, "", "text/plain", 0, { { "Location", elsewhere.url("/landing").toEncoded() } } });
    server.route("/home", { 302, "", "text/plain", 0, { { "Location", "/landing" } } });
    server.route("/landing", { 200, "home", "text/plain", 0, {} });

    HttpRequest secret = get(server.url("/away"));
    secret.carriesSecret = true;
    secret.headers = { { "Authorization", "Bearer s3cret" } };
    const auto blocked = fetch(secret);
    ASSERT_TRUE(blocked.has_value());
    EXPECT_FALSE(blocked->ok());
    // The stronger check: the other server got no request at all, so the header can't have reached
    // it.
    EXPECT_TRUE(elsewhere.requests().isEmpty());

    secret.url = server.url("/home");
    const auto sameOrigin = fetch(secret);
    ASSERT_TRUE(sameOrigin.has_value());
    EXPECT_TRUE(sameOrigin->ok());
    EXPECT_EQ(sameOrigin->body, "home");

    const auto open = fetch(get(server.url("/away")));
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->body, "elsewhere");
    // Without the secret flag the same redirect is followed, and this is the only request that
    // ever got there.
    EXPECT_EQ(elsewhere.requests().size(), 1);
}

TEST(HttpTest, CompletesOnTheMainThreadAndNotAfterItsContextIsGone)
{
    LoopbackHttpServer server;
    server.route("/slow", { 200, "{}", "application/json", 200, {} });
    bool called = false;
    {
        QObject context;
        // The context is destroyed right after this call, well before the delayed answer.
        platform::Platform::get<Http>().send(get(server.url("/slow")), &context, [&](const HttpResponse&) { called = true; });
    }
    waitUntil([&] { return server.requests().size() == 1; });
    // A condition that is never true makes this a plain 600 ms wait, three times the server's
    // delay, so a wrongly delivered completion would have shown up.
    waitUntil([] { return false; }, 600);
    EXPECT_FALSE(called);

    std::optional<HttpResponse> fromThread;
    bool onMain = false;
    QObject context;
    std::thread sender([&] {
        platform::Platform::get<Http>().send(get(server.url("/slow")), &context, [&](const HttpResponse& r) {
            // Set before fromThread, which the wait below looks at, so onMain is settled once the
            // wait ends.
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            fromThread = r;
        });
    });
    // The sending thread is finished before the answer is awaited, so completion can't depend on
    // it.
    sender.join();
    ASSERT_TRUE(waitUntil([&] { return fromThread.has_value(); }));
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(fromThread->ok());
}

TEST(HttpTest, ServiceBaseIsAWholeOriginAndOnlyLoopbackOverridesReplaceIt)
{
    struct Case {
        const char* builtIn;
        const char* override;
        const char* expected;
    };
    const Case cases[] = {
        { "lrclib.net", "", "https://lrclib.net" },
        { "https://lrclib.net", "", "https://lrclib.net" },
        { "https://lrclib.net:8443", "", "https://lrclib.net:8443" },
        // A build pointed at a local test server keeps its scheme and port.
        { "http://127.0.0.1:8080", "", "http://127.0.0.1:8080" },
        { "127.0.0.1:8080", "", "https://127.0.0.1:8080" },
        // Plain http to another host is never used, even when built in.
        { "http://lrclib.net", "", "https://lrclib.net" },
        { "lrclib.net", "http://127.0.0.1:8080", "http://127.0.0.1:8080" },
        { "lrclib.net", "http://127.0.0.1:8080/", "http://127.0.0.1:8080" },
        { "lrclib.net", "http://127.3.4.5:1", "http://127.3.4.5:1" },
        { "lrclib.net", "https://localhost:9", "https://localhost:9" },
        { "lrclib.net", "http://[::1]:7", "http://[::1]:7" },
        { "lrclib.net", "http://example.com", "https://lrclib.net" },
        { "lrclib.net", "https://example.com", "https://lrclib.net" },
        { "lrclib.net", "http://127.0.0.1.example.com", "https://lrclib.net" },
        { "lrclib.net", "http://10.0.0.1", "https://lrclib.net" },
        { "lrclib.net", "ftp://127.0.0.1", "https://lrclib.net" },
        { "lrclib.net", "file:///tmp/x", "https://lrclib.net" },
        { "lrclib.net", "http://127.0.0.1:8080/api", "https://lrclib.net" },
        { "lrclib.net", "http://user:pw@127.0.0.1:8080", "https://lrclib.net" },
        { "lrclib.net", "http://127.0.0.1:8080?x=1", "https://lrclib.net" },
        { "lrclib.net", "127.0.0.1:8080", "https://lrclib.net" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.builtIn) + " / " + c.override);
        EXPECT_EQ(Http::serviceBase(c.builtIn, QUrl(c.override)).toString(), QString(c.expected));
    }
}
