/*
 * Drives LyricsService against a loopback HTTP server and a clock moved by hand, then checks its
 * state and the requests the server recorded. update() sets the state at once, to idle, loading,
 * failed or a cached answer, while replies arrive only as the event loop runs, hence the waiting
 * helpers. A lookup asks /api/get first and goes on to /api/search when that gives no usable
 * record. Request counts tell a cache hit from a new lookup, so they add up within a test and
 * depend on the order of its steps.
 */
#include "media/LyricsService.h"
#include "platform/Platform.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

using LyricsLogic::Result;
using State = LyricsService::State;
using Reply = testing::orvinta::LoopbackHttpServer::Reply;
using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

namespace {

// Short on purpose: the time-out row has to run into it twice, once for each request.
constexpr int kTimeoutMs = 300;

Reply json(const QByteArray& body, int delayMs = 0)
{
    return { 200, body, "application/json", delayMs, {} };
}

// The two records differ in time and text, so a state shows which reply it came from.
const QByteArray kSyncedA = R"({"syncedLyrics":"[00:01.00]Hello A","duration":200})";
const QByteArray kSyncedB = R"({"syncedLyrics":"[00:02.00]Hello B","duration":200})";

State syncedState(double time, const char* text)
{
    return State::ready(Result::synced({ LyricLine { time, text } }));
}

// The defaults describe one fixed track, so a test that changes a single argument shows what that
// field does to the lookup.
NowPlayingInfo track(const QString& title, const QString& artist = "Artist", double duration = 200,
    const QString& album = "Album", const QString& bundle = "com.spotify.client")
{
    NowPlayingInfo info;
    info.title = title;
    info.artist = artist;
    info.album = album;
    info.bundle = bundle;
    info.duration = duration;
    info.available = true;
    info.playing = true;
    return info;
}

// A bundle that the service treats as a web session, whose album it ignores.
const QString kBrowser = "org.mozilla.firefox";

// Lets the event loop run for a while, so a request that should not happen has its chance.
void settle(int ms = 300)
{
    // The condition never holds, so this always takes the full time; keep it for checks that
    // nothing happened.
    waitUntil([] { return false; }, ms);
}

// The fake clock is installed before each test body and taken out after it, so that no later test
// reads the time from it.
class LyricsServiceTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Platform::install<platform::Clock>(clock); }
    void TearDown() override { platform::Platform::install<platform::Clock>(nullptr); }

    bool waitFor(const State& want, int ms = 5000)
    {
        // Compares the whole state, lyrics included, so a ready state with another track's lines
        // does not count.
        return waitUntil([&] { return service.state() == want; }, ms);
    }
    // Waits for the service to reach a state however long the machine takes; the guard only ends
    // a test whose event never comes.
    bool waitForEvent(const State& want)
    {
        // Without this check a state already reached would send no further signal, and the loop
        // would run until the guard ends it.
        if (service.state() == want)
            return true;
        QEventLoop loop;
        // The loop is the context object, so the connection ends with it and the lambda cannot
        // touch a loop that is gone.
        QObject::connect(&service, &LyricsService::stateChanged, &loop, [&] {
            if (service.state() == want)
                loop.quit();
        });
        QTimer::singleShot(60 * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        // Checked again because the guard may have ended the loop instead of the signal.
        return service.state() == want;
    }
    int count(const QByteArray& path) const
    {
        // Compares the path without its query, so lookups for different tracks are counted
        // together.
        return int(std::count_if(server.requests().begin(), server.requests().end(),
            [&](const auto& r) { return r.path == path; }));
    }

    std::shared_ptr<testing::orvinta::FakeClock> clock = std::make_shared<testing::orvinta::FakeClock>();
    // Declared before the service, whose initialiser needs the server's address; members are
    // destroyed in reverse, so the service goes first.
    LoopbackHttpServer server;
    // Long enough that a loaded machine never turns a loopback answer into a time-out.
    LyricsService service { server.url("/"), 60 * 1000 };
};

} // namespace

TEST_F(LyricsServiceTest, SendsTheExactQueryFullyEncoded)
{
    server.route("/api/get", json(kSyncedA));
    // The title loses its bracket and 295.4 becomes 295 before anything is sent. The signs left in
    // it test the encoding.
    service.update(track("C++ & Co = #1 (Official Video)", "Caf\u00e9 Ensemble", 295.4, "T\u00eddes + More"));
    ASSERT_TRUE(waitFor(syncedState(1, "Hello A")));
    // An exact hit ends the lookup, so no search follows.
    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target,
        "/api/get?track_name=C%2B%2B%20%26%20Co%20%3D%20%231&artist_name=Caf%C3%A9%20Ensemble"
        "&album_name=T%C3%ADdes%20%2B%20More&duration=295");
    EXPECT_EQ(request.headers.value("user-agent"), "Orvinta/1.0");
    // The key is built from the cleaned title, in lower case but not percent-encoded.
    EXPECT_EQ(service.shownKey(), QString::fromUtf8("c++ & co = #1|caf\u00e9 ensemble|t\u00eddes + more|295"));

    // Web sessions send no album; an empty artist is still sent; no duration when unknown.
    server.route("/api/get", json(kSyncedB));
    service.update(track("Clip", "", 0, "Some Album", kBrowser));
    ASSERT_TRUE(waitFor(syncedState(2, "Hello B")));
    EXPECT_EQ(server.requests().last().target, "/api/get?track_name=Clip&artist_name=");
}

TEST_F(LyricsServiceTest, AnswersOfTheExactLookupAndTheSearch)
{
    // The 2000 ms delay is well past kTimeoutMs.
    const Reply slow = json(kSyncedA, 2000);
    struct Case {
        const char* name;
        Reply get;
        // Empty when the exact lookup must settle the matter; the row then expects a single
        // request.
        std::optional<Reply> search;
        State expected;
    };
    // A JSON object from the exact lookup is final, even without lyrics. An error status, broken
    // JSON, an array or a time-out leads to the search, which must answer with an array. An empty
    // array means no lyrics; anything else unusable is a failure.
    const Case cases[] = {
        { "exact hit", json(kSyncedA), std::nullopt, syncedState(1, "Hello A") },
        { "exact record without lyrics ends without a search", json(R"({"plainLyrics":"  "})"), std::nullopt,
            State::ready(Result::none()) },
        { "instrumental", json(R"({"instrumental":true})"), std::nullopt, State::ready(Result::instrumental()) },
        { "404 goes on to the search", { 404, R"({"message":"not found"})", "application/json", 0, {} },
            json("[" + kSyncedB + "]"), syncedState(2, "Hello B") },
        { "500 goes on to the search", { 500, "", "text/plain", 0, {} }, json("[]"), State::ready(Result::none()) },
        { "malformed goes on to the search", json("{\"syncedLyrics\":"), json("[" + kSyncedA + "," + kSyncedB + "]"),
            syncedState(1, "Hello A") },
        { "an array is not a record", json("[" + kSyncedA + "]"), json("[" + kSyncedB + "]"), syncedState(2, "Hello B") },
        { "search failing is a failure", { 404, "", "text/plain", 0, {} }, Reply { 500, "", "text/plain", 0, {} },
            State::failed() },
        { "malformed search is a failure", { 404, "", "text/plain", 0, {} }, json("[{"), State::failed() },
        { "search answering an object is a failure", { 404, "", "text/plain", 0, {} }, json(kSyncedA),
            State::failed() },
        { "time-outs are a failure", slow, slow, State::failed() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has its own server and service: requests count from zero, and the fixture's 60
        // s limit would not let the time-out row finish soon.
        LoopbackHttpServer host;
        host.route("/api/get", c.get);
        if (c.search)
            host.route("/api/search", *c.search);
        LyricsService lyrics(host.url("/"), kTimeoutMs);
        lyrics.update(track("Song"));
        // Holds before the event loop has run, since update() itself sets the state.
        EXPECT_EQ(lyrics.state(), State::loading());
        EXPECT_TRUE(waitUntil([&] { return lyrics.state() != State::loading(); }));
        EXPECT_EQ(lyrics.state(), c.expected);
        ASSERT_EQ(host.requests().size(), c.search ? 2 : 1);
        if (c.search) {
            EXPECT_EQ(host.requests()[1].target, "/api/search?track_name=Song&artist_name=Artist");
        }
    }
}

TEST_F(LyricsServiceTest, OneLookupPerTrackKey)
{
    server.route("/api/get", json(kSyncedA));
    service.update(track("Song"));
    ASSERT_TRUE(waitFor(syncedState(1, "Hello A")));

    // Same track in other spellings: one key, no new request.
    service.update(track("song"));
    // The bracket is cleaned away before the key is made.
    service.update(track("Song (Official Video)"));
    // 200.3 rounds to the same 200 seconds.
    service.update(track("Song", "Artist", 200.3));
    NowPlayingInfo later = track("Song");
    // Position, pause, rate, time stamp and artwork change while a track plays and are no part of
    // its key.
    later.elapsed = 42;
    later.playing = false;
    later.rate = 0;
    later.stamp = clock->now();
    later.artworkURL = "https://example.com/a.png";
    service.update(later);
    settle();
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(service.state(), syncedState(1, "Hello A"));

    // A web session's album does not count.
    server.route("/api/get", json(kSyncedB));
    service.update(track("Clip", "Artist", 100, "One", kBrowser));
    ASSERT_TRUE(waitFor(syncedState(2, "Hello B")));
    service.update(track("Clip", "Artist", 100, "Two", kBrowser));
    settle();
    EXPECT_EQ(server.requests().size(), 2);

    // A duration learned later is a new key; the earlier track answers from the cache.
    service.update(track("Song", "Artist", 0));
    // Duration 0 gives a key ending in 0 instead of 200. The server by now answers with B's
    // record, so that text proves a new request.
    ASSERT_TRUE(waitFor(syncedState(2, "Hello B")));
    EXPECT_EQ(server.requests().size(), 3);
    service.update(track("Song"));
    // No wait comes between the update and this check: only a kept answer can be ready at once.
    EXPECT_EQ(service.state(), syncedState(1, "Hello A"));
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(LyricsServiceTest, FailuresAreNotCachedAndAreRetriedLater)
{
    const Reply unavailable { 503, "", "text/plain", 0, {} };
    server.route("/api/get", unavailable);
    server.route("/api/search", unavailable);
    service.update(track("Song"));
    ASSERT_TRUE(waitForEvent(State::failed()));
    // One failed lookup costs two requests, the exact one and the search.
    EXPECT_EQ(server.requests().size(), 2);

    // Right away: still failed, nothing sent.
    service.update(track("Song"));
    EXPECT_EQ(service.state(), State::failed());
    settle();
    EXPECT_EQ(server.requests().size(), 2);

    // Later, the service answers again.
    server.route("/api/get", json(kSyncedA));
    // Just past the 10 s wait that follows a first failure.
    clock->advance(11 * 1000);
    service.update(track("Song"));
    EXPECT_EQ(service.state(), State::loading());
    ASSERT_TRUE(waitForEvent(syncedState(1, "Hello A")));
    // 2 + 1: this time the exact lookup succeeds and no search is sent.
    EXPECT_EQ(server.requests().size(), 3);

    // The wait grows with each failure: 10 s after the first, 20 s after the second.
    server.route("/api/get", unavailable);
    service.update(track("Other"));
    ASSERT_TRUE(waitForEvent(State::failed()));
    // 3 + 2. The wait is counted per track, so "Other" starts again at 10 s.
    EXPECT_EQ(server.requests().size(), 5);
    clock->advance(11 * 1000);
    service.update(track("Other"));
    EXPECT_EQ(service.state(), State::loading());
    ASSERT_TRUE(waitForEvent(State::failed()));
    EXPECT_EQ(server.requests().size(), 7);
    // 11 s are enough after a first failure but not after a second, which asks for 20.
    clock->advance(11 * 1000);
    service.update(track("Other"));
    EXPECT_EQ(service.state(), State::failed());
    settle();
    EXPECT_EQ(server.requests().size(), 7);
    // Now 11 + 10 = 21 s have passed since the second failure.
    clock->advance(10 * 1000);
    service.update(track("Other"));
    EXPECT_EQ(service.state(), State::loading());
    ASSERT_TRUE(waitForEvent(State::failed()));
    EXPECT_EQ(server.requests().size(), 9);
}

TEST_F(LyricsServiceTest, ReturningToATrackStillLoadingShowsLoading)
{
    server.route("/api/get", json(kSyncedB));
    service.update(track("B"));
    ASSERT_TRUE(waitFor(syncedState(2, "Hello B")));

    // The delay keeps A's lookup running while the test goes to B and back.
    server.route("/api/get", json(kSyncedA, 600));
    service.update(track("A"));
    EXPECT_EQ(service.state(), State::loading());
    service.update(track("B"));
    // B comes from the cache, so showing it starts no lookup and leaves A's running.
    EXPECT_EQ(service.state(), syncedState(2, "Hello B"));
    service.update(track("A"));
    EXPECT_EQ(service.state(), State::loading());
    ASSERT_TRUE(waitFor(syncedState(1, "Hello A")));
    // One request for B and one for A: coming back to A joined the lookup already under way.
    EXPECT_EQ(count("/api/get"), 2);
}

TEST_F(LyricsServiceTest, AnswersForTracksNoLongerWantedAreDropped)
{
    // Every reply in this test carries the same lyrics, so the request counts, not the text, show
    // which answers were kept.
    server.route("/api/get", json(kSyncedA, 400));
    service.update(track("A"));
    service.update(track("B"));
    // Unlike a cached track, B needed a lookup of its own, which took the place of A's. Going back
    // to A therefore asks again, and three requests go out.
    service.update(track("A"));
    EXPECT_EQ(service.state(), State::loading());
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() == 3; }));
    ASSERT_TRUE(waitFor(syncedState(1, "Hello A")));
    // Longer than the 400 ms delay, so the replies to the dropped lookups have had time to arrive
    // and do harm.
    settle(600);
    EXPECT_EQ(service.state(), syncedState(1, "Hello A"));

    // B's answer came while A was wanted: nothing of it was kept.
    service.update(track("B"));
    EXPECT_EQ(service.state(), State::loading());
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() == 4; }));

    // An empty title resets at once; the running lookup's answer is dropped.
    service.update(track(""));
    EXPECT_EQ(service.state(), State::idle());
    EXPECT_EQ(service.shownKey(), "");
    // Outlasts the 400 ms reply to B, which must not bring the state back from idle.
    settle(700);
    EXPECT_EQ(service.state(), State::idle());
    service.update(track("B"));
    EXPECT_EQ(service.state(), State::loading());
    // A fifth request: the answer that came after the reset was not cached either.
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() == 5; }));
}

TEST_F(LyricsServiceTest, ExpandedFlagAndHost)
{
    int changes = 0;
    QObject::connect(&service, &LyricsService::expandedChanged, [&](bool) { ++changes; });
    service.setExpanded(true);
    service.setExpanded(true);
    service.setExpanded(false);
    // The repeated true sends no signal, so three calls give two changes.
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(service.expanded());

    EXPECT_EQ(service.hostName(), "127.0.0.1");
    // A base on another host is not taken over: the name shown is the public service's, as it is
    // for the shared instance.
    EXPECT_EQ(LyricsService(QUrl("http://example.com:8080")).hostName(), "lrclib.net");
    EXPECT_EQ(LyricsService::shared().hostName(), "lrclib.net");
}
