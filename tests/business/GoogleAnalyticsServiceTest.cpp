#include "AnalyticsPrinting.h"
#include "LoginFixture.h"
#include "app/Keychain.h"
#include "business/GAReports.h"
#include "business/GoogleAnalyticsService.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeSecretStore.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QUrlQuery>
#include <gtest/gtest.h>

using Reply = testing::orvinta::LoopbackHttpServer::Reply;
using Request = testing::orvinta::LoopbackHttpServer::Request;
using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

namespace {

const QByteArray kReport = "/v1beta/properties/123:runReport";
const QByteArray kRealtime = "/v1beta/properties/123:runRealtimeReport";
const std::pair<QString, QString> kItem { "com.orvinta.keys", "ga_service_account" };
constexpr int kTimeoutMs = 400;

Reply json(const QByteArray& body, int status = 200, int delayMs = 0)
{
    return { status, body, "application/json", delayMs, {} };
}

void settle(int ms = 250)
{
    waitUntil([] { return false; }, ms);
}

QJsonObject bodyOf(const Request& r)
{
    return QJsonDocument::fromJson(r.body).object();
}

// A report as the Data API writes it for the request: the metrics asked for in "metricHeaders",
// and "rows" only when there is data.
Reply report(const Request& r, const QByteArray& rows = {}, int delayMs = 0)
{
    QJsonArray headers;
    for (const QJsonValue& metric : bodyOf(r).value("metrics").toArray())
        headers.append(QJsonObject { { "name", metric.toObject().value("name") }, { "type", "TYPE_INTEGER" } });
    QJsonObject body { { "metricHeaders", headers }, { "kind", "analyticsData#runReport" } };
    if (!rows.isEmpty())
        body.insert("rows", QJsonDocument::fromJson(rows).array());
    return json(QJsonDocument(body).toJson(QJsonDocument::Compact), 200, delayMs);
}

// The live count's report: one row with the count.
Reply liveReport(int count, int delayMs = 0)
{
    return json(QByteArray(R"({"metricHeaders":[{"name":"activeUsers","type":"TYPE_INTEGER"}],"rows":[{"metricValues":[{"value":")")
            + QByteArray::number(count) + R"("}]}],"kind":"analyticsData#runRealtimeReport"})",
        200, delayMs);
}

// Which of the four reports a request is.
QString reportName(const Request& r)
{
    if (r.path.endsWith(":runRealtimeReport"))
        return "live";
    const QJsonArray dimensions = bodyOf(r).value("dimensions").toArray();
    return dimensions.isEmpty() ? "overview" : dimensions.first().toObject().value("name").toString();
}

class GoogleAnalyticsServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Platform::install<platform::Clock>(clock);
        qputenv("ORVINTA_MOCK_GA", reports.url("").toString().toUtf8());
        defaults = std::make_unique<platform::Defaults>(testing::orvinta::freshPath("google"));
        defaults->setString("ga_property_id", "properties/123");
        defaults->setString("analytics_provider", "google");
        storeKey();
        signIn.respond("/token", [this](const Request& r) { return tokenReply(r); });
        routeReports(17, 120);
    }
    void TearDown() override
    {
        qunsetenv("ORVINTA_MOCK_GA");
        platform::Platform::install<platform::Clock>(nullptr);
    }

    void storeKey(const QString& tokenURI = {})
    {
        store->items.insert(kItem,
            loginfixture::keyFile("test-key-pkcs8.pem", tokenURI.isEmpty() ? signIn.url("/token").toString() : tokenURI));
    }
    std::unique_ptr<GoogleAnalyticsService> make()
    {
        return std::make_unique<GoogleAnalyticsService>(keychain, *defaults, live, kTimeoutMs);
    }
    // Google's side: a token only for a login signed with the account's key, for its scope.
    Reply tokenReply(const Request& r)
    {
        const QUrlQuery form(QString::fromLatin1(r.body));
        const QByteArray assertion = form.queryItemValue("assertion", QUrl::FullyDecoded).toLatin1();
        const QJsonObject claims = loginfixture::claims(assertion);
        if (form.queryItemValue("grant_type", QUrl::FullyDecoded) != "urn:ietf:params:oauth:grant-type:jwt-bearer"
            || r.headers.value("content-type") != "application/x-www-form-urlencoded"
            || !loginfixture::tokenVerifies(assertion) || claims.value("iss").toString() != loginfixture::kEmail
            || claims.value("scope").toString() != "https://www.googleapis.com/auth/analytics.readonly"
            || claims.value("aud").toString() != signIn.url("/token").toString())
            return json(R"j({"error":"invalid_grant","error_description":"Invalid JWT Signature."})j", 400);
        ++tokensIssued;
        return json(tokenBody.isEmpty()
                ? QByteArray(R"({"access_token":"ya29.token)") + QByteArray::number(tokensIssued)
                    + R"(","expires_in":3599,"token_type":"Bearer"})"
                : tokenBody);
    }
    void routeReports(int liveCount, int visitors)
    {
        reports.route(kRealtime, liveReport(liveCount));
        reports.respond(kReport, [visitors](const Request& r) {
            const QString name = reportName(r);
            if (name == "overview")
                return report(r, QByteArray(R"([{"metricValues":[{"value":")") + QByteArray::number(visitors)
                    + R"("},{"value":"340"},{"value":"0.25"},{"value":"75.5"}]}])");
            if (name == "pagePath")
                return report(r, R"j([{"dimensionValues":[{"value":"/pricing"}],"metricValues":[{"value":"12"}]},
                    {"dimensionValues":[{"value":"(not set)"}],"metricValues":[{"value":"3"}]}])j");
            return report(r, R"j([{"dimensionValues":[{"value":"(not set)"}],"metricValues":[{"value":"9"}]}])j");
        });
    }
    AnalyticsFigures connected(int liveCount = 17, int visitors = 120) const
    {
        AnalyticsFigures f;
        f.liveVisitors = liveCount;
        f.visitors = visitors;
        f.pageviews = 340;
        f.bounceRate = 25.0;
        f.avgSeconds = 75.5;
        f.pages = { { "/pricing", 12 }, { "/", 3 } };
        f.referrers = { { "Direct", 9 } };
        return f;
    }
    // Refreshes and waits until the refresh has ended.
    void refreshAndWait(GoogleAnalyticsService& service)
    {
        service.refresh();
        ASSERT_TRUE(waitUntil([&] { return !service.figures().loading; }, 5000));
    }
    QList<QByteArray> paths(const LoopbackHttpServer& server) const
    {
        QList<QByteArray> out;
        for (const auto& r : server.requests())
            out << r.path;
        return out;
    }

    std::shared_ptr<testing::orvinta::FakeClock> clock = std::make_shared<testing::orvinta::FakeClock>();
    std::shared_ptr<testing::orvinta::FakeSecretStore> store = std::make_shared<testing::orvinta::FakeSecretStore>();
    Keychain keychain { *store };
    std::unique_ptr<platform::Defaults> defaults;
    LiveActivityCenter live;
    // The key file's token address.
    LoopbackHttpServer signIn;
    // The test server of ORVINTA_MOCK_GA.
    LoopbackHttpServer reports;
    QByteArray tokenBody;
    int tokensIssued = 0;
};

} // namespace

TEST_F(GoogleAnalyticsServiceTest, SignsInAndAsksForTheFourReports)
{
    auto service = make();
    EXPECT_EQ(service->connectedEmail(), loginfixture::kEmail);
    EXPECT_EQ(service->intervalMs(), 4000);
    service->setDays(30);
    refreshAndWait(*service);

    EXPECT_EQ(tokensIssued, 1);
    EXPECT_EQ(paths(signIn), QList<QByteArray> { "/token" });
    AnalyticsFigures expected = connected();
    expected.days = 30;
    EXPECT_EQ(service->figures(), expected);
    EXPECT_EQ(live.liveVisitors(), 17);

    QMap<QString, QJsonObject> bodies;
    for (const Request& r : reports.requests()) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.headers.value("authorization"), "Bearer ya29.token1");
        EXPECT_EQ(r.headers.value("content-type"), "application/json");
        bodies.insert(reportName(r), bodyOf(r));
    }
    EXPECT_EQ(reports.requests().size(), 4);
    EXPECT_EQ(bodies.value("live"), GAReports::realtimeBody());
    EXPECT_EQ(bodies.value("overview"), GAReports::overviewBody(30));
    EXPECT_EQ(bodies.value("pagePath"), GAReports::breakdownBody("pagePath", "screenPageViews", 30, 4));
    EXPECT_EQ(bodies.value("sessionSource"), GAReports::breakdownBody("sessionSource", "sessions", 30, 4));
}

TEST_F(GoogleAnalyticsServiceTest, FeedsThePillOnlyWhenGoogleIsChosen)
{
    const std::pair<std::optional<QString>, bool> cases[] = {
        { "google", true },
        { std::nullopt, false },
        { "datafast", false },
        { "Google", false },
    };
    for (const auto& [provider, feeds] : cases) {
        SCOPED_TRACE(provider.value_or("absent").toStdString());
        if (provider)
            defaults->setString("analytics_provider", *provider);
        else
            defaults->remove("analytics_provider");
        live.setLiveVisitors(2);
        auto service = make();
        refreshAndWait(*service);
        EXPECT_EQ(service->figures().liveVisitors, 17);
        EXPECT_EQ(live.liveVisitors(), feeds ? 17 : 2);
    }
}

TEST_F(GoogleAnalyticsServiceTest, ReusesTheTokenUntilAMinuteIsLeft)
{
    struct Case {
        const char* name;
        QByteArray reply;
        qint64 lifetime;
    };
    const Case cases[] = {
        { "lifetime given", R"j({"access_token":"t","expires_in":1800})j", 1800 },
        { "no lifetime", R"j({"access_token":"t"})j", 3600 },
        { "lifetime as text", R"j({"access_token":"t","expires_in":"1800"})j", 3600 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tokenBody = c.reply;
        tokensIssued = 0;
        const QDateTime start = clock->now();
        auto service = make();
        refreshAndWait(*service);
        EXPECT_EQ(tokensIssued, 1);
        clock->set(start.addSecs(c.lifetime - 61));
        refreshAndWait(*service);
        EXPECT_EQ(tokensIssued, 1) << "61 s left: reused";
        clock->set(start.addSecs(c.lifetime - 59));
        refreshAndWait(*service);
        EXPECT_EQ(tokensIssued, 2) << "59 s left: renewed";
        EXPECT_EQ(service->figures().error, std::nullopt);
    }
}

TEST_F(GoogleAnalyticsServiceTest, SignInFailures)
{
    Reply reset = json("", 200);
    reset.reset = true;
    struct Case {
        const char* name;
        std::optional<Reply> reply;
        QString tokenURI;
        QString error;
    };
    const Case cases[] = {
        { "refused with a description", json(R"j({"error":"invalid_grant","error_description":"<b>Invalid</b> grant."})j", 400),
            {}, "Google sign-in failed: <b>Invalid</b> grant." },
        { "refused with a code only", json(R"j({"error":"invalid_grant"})j", 400), {},
            "Google sign-in failed: invalid_grant" },
        { "an empty answer", json("", 400), {}, "Google sign-in failed: Google refused the login." },
        { "an answer without a token", json(R"j({"token_type":"Bearer"})j"), {},
            "Google sign-in failed: Google refused the login." },
        { "connection dropped", reset, {}, {} },
        { "too slow", json("{}", 200, kTimeoutMs * 4), {}, "The request timed out." },
        { "token address in clear text", std::nullopt, "http://oauth2.example.com/token", "Bad token address in key file." },
        { "token address of another scheme", std::nullopt, "ftp://127.0.0.1/token", "Bad token address in key file." },
        { "token address no address", std::nullopt, "token", "Bad token address in key file." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply)
            signIn.route("/token", *c.reply);
        storeKey(c.tokenURI);
        keychain.set(QString::fromUtf8(store->items.value(kItem)), "ga_service_account");
        auto service = make();
        const qsizetype before = reports.requests().size();
        refreshAndWait(*service);
        ASSERT_TRUE(service->figures().error.has_value());
        if (c.error.isEmpty())
            EXPECT_FALSE(service->figures().error->isEmpty());
        else
            EXPECT_EQ(service->figures().error, c.error);
        EXPECT_EQ(reports.requests().size(), before) << "no report without a token";
        EXPECT_EQ(service->figures().visitors, std::nullopt) << "nothing was read";
    }
}

// The first failure is shown; no figure of the round changes, the last good ones stay marked
// outdated, and the pill drops the count that is no longer live.
TEST_F(GoogleAnalyticsServiceTest, TheFirstReportFailureIsShownAndTheFiguresAreMarkedOutdated)
{
    using Reports = std::function<Reply(const Request&)>;
    auto fixed = [](const Reply& reply) { return Reports([reply](const Request&) { return reply; }); };
    const Reports noData = [](const Request& r) { return report(r); };
    struct Case {
        const char* name;
        Reply live;
        Reports reports;
        QString error;
    };
    const Case cases[] = {
        { "no access, then a server error", json("{}", 403), fixed(json("{}", 500, 150)),
            "No access. Add " + loginfixture::kEmail + " as a Viewer on property 123." },
        { "a server error, then no access", json("{}", 403, 150), fixed(json("{}", 500)), "HTTP 500" },
        { "unknown property", json("{}", 404), noData, "Google didn't accept property 123. Check the property ID." },
        { "bad request", liveReport(1), fixed(json("{}", 400)), "Google didn't accept property 123. Check the property ID." },
        { "unauthorised", json("{}", 401), noData, "HTTP 401" },
        { "too slow", liveReport(1, kTimeoutMs * 4), noData, "The request timed out." },
        // A page in place of the JSON is a failure, never zero traffic.
        { "garbled live count", json("<html>busy</html>"), noData, "Unexpected response" },
        { "garbled reports", liveReport(1), fixed(json("<html>busy</html>")), "Unexpected response" },
        { "empty reports", liveReport(1), fixed(json("")), "Unexpected response" },
        // So is a reply that is no report of the metrics asked for: it holds none of the figures.
        { "live count of another shape", json(R"({"status":"error","message":"something odd"})"), noData,
            "Unexpected response" },
        { "rows without their report", liveReport(1), fixed(json(R"({"rows":[]})")), "Unexpected response" },
        { "a report of other metrics", liveReport(1),
            fixed(json(R"({"metricHeaders":[{"name":"sessions"}],"kind":"analyticsData#runReport"})")), "Unexpected response" },
        { "a count that does not read", liveReport(1),
            [](const Request& r) { return report(r, R"([{"metricValues":[{"value":"many"}]}])"); }, "Unexpected response" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routeReports(17, 120);
        auto service = make();
        refreshAndWait(*service);
        ASSERT_EQ(service->figures(), connected());
        live.setLiveVisitors(17);

        reports.route(kRealtime, c.live);
        reports.respond(kReport, c.reports);
        refreshAndWait(*service);
        AnalyticsFigures expected = connected();
        expected.error = c.error;
        expected.outdated = true;
        expected.liveOutdated = true;
        EXPECT_EQ(service->figures(), expected);
        EXPECT_EQ(live.liveVisitors(), std::nullopt);

        // The next complete refresh clears it.
        routeReports(18, 130);
        refreshAndWait(*service);
        EXPECT_EQ(service->figures(), connected(18, 130));
        EXPECT_EQ(live.liveVisitors(), 18);
    }
}

// A report without rows says there was no traffic: zeros and empty lists, not a failure.
TEST_F(GoogleAnalyticsServiceTest, AReportWithoutRowsIsNoTraffic)
{
    reports.route(kRealtime, json(R"({"metricHeaders":[{"name":"activeUsers","type":"TYPE_INTEGER"}],"kind":"analyticsData#runRealtimeReport"})"));
    reports.respond(kReport, [](const Request& r) { return report(r); });
    auto service = make();
    refreshAndWait(*service);
    AnalyticsFigures expected;
    expected.liveVisitors = 0;
    expected.visitors = 0;
    expected.pageviews = 0;
    EXPECT_EQ(service->figures(), expected);
    EXPECT_EQ(live.liveVisitors(), 0);
}

TEST_F(GoogleAnalyticsServiceTest, ARefusedTokenIsDropped)
{
    auto service = make();
    refreshAndWait(*service);
    reports.route(kRealtime, json("{}", 401));
    refreshAndWait(*service);
    EXPECT_EQ(tokensIssued, 1);
    routeReports(17, 120);
    refreshAndWait(*service);
    EXPECT_EQ(tokensIssued, 2);
    EXPECT_EQ(service->figures(), connected());
}

TEST_F(GoogleAnalyticsServiceTest, ARedirectElsewhereDoesNotTakeTheToken)
{
    LoopbackHttpServer elsewhere;
    elsewhere.route(kRealtime, json(R"j({"rows":[]})j"));
    Reply moved = json("", 302);
    moved.headers = { { "Location", elsewhere.url(QString::fromLatin1(kRealtime)).toEncoded() } };
    reports.route(kRealtime, moved);
    auto service = make();
    refreshAndWait(*service);
    settle();
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    EXPECT_EQ(service->figures().error, "HTTP 302");
}

TEST_F(GoogleAnalyticsServiceTest, NothingIsSentWithoutAKeyOrAUsableProperty)
{
    struct Case {
        const char* name;
        bool key;
        std::optional<QString> property;
    };
    const Case cases[] = {
        { "no key", false, "123" },
        { "no property", true, std::nullopt },
        { "empty property", true, "" },
        { "measurement id", true, "G-ABC123" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->items.clear();
        if (c.key)
            storeKey();
        Keychain fresh(*store);
        if (c.property)
            defaults->setString("ga_property_id", *c.property);
        else
            defaults->remove("ga_property_id");
        GoogleAnalyticsService service(fresh, *defaults, live, kTimeoutMs);
        service.refresh();
        EXPECT_FALSE(service.figures().loading);
        settle(100);
        EXPECT_EQ(service.figures(), AnalyticsFigures());
    }
    EXPECT_TRUE(signIn.requests().isEmpty());
    EXPECT_TRUE(reports.requests().isEmpty());
}

TEST_F(GoogleAnalyticsServiceTest, SavingAKey)
{
    store->items.clear();
    defaults->remove("ga_property_id");
    auto service = make();
    EXPECT_EQ(service->connectedEmail(), std::nullopt);

    QJsonObject badKey = QJsonDocument::fromJson(loginfixture::keyFile()).object();
    badKey.insert("private_key", "-----BEGIN PRIVATE KEY-----\nMIIB\n-----END PRIVATE KEY-----\n");
    const std::pair<QString, QString> refused[] = {
        { "", "That doesn't look like a Google service-account key file." },
        { R"j({"type":"authorized_user","client_email":"a","private_key":"b"})j",
            "That doesn't look like a Google service-account key file." },
        { QString::fromUtf8(QJsonDocument(badKey).toJson()), "Couldn't read the private key in that file." },
    };
    for (const auto& [text, error] : refused)
        EXPECT_EQ(service->saveKey(text), error);
    EXPECT_EQ(store->stores, 0);

    const QString file = QString::fromUtf8(loginfixture::keyFile());
    EXPECT_EQ(service->saveKey(file), std::nullopt);
    EXPECT_EQ(store->items.value(kItem), file.toUtf8());
    EXPECT_EQ(service->connectedEmail(), loginfixture::kEmail);
    EXPECT_EQ(service->account()->clientEmail, loginfixture::kEmail);
    // Connected, but nothing to read until a property id is given.
    settle();
    EXPECT_TRUE(signIn.requests().isEmpty());

    QSignalSpy notSaved(service.get(), &GoogleAnalyticsService::keyNotSaved);
    store->status = platform::SecretStore::Status::Failed;
    EXPECT_EQ(service->saveKey(file), std::nullopt);
    EXPECT_EQ(notSaved.size(), 1);
    EXPECT_EQ(service->connectedEmail(), loginfixture::kEmail);
}

// The keyring answers late: the key is loaded meanwhile and taken back when it refuses.
TEST_F(GoogleAnalyticsServiceTest, KeyringThatAnswersLateAndRefuses)
{
    store->items.clear();
    store->deferred = true;
    auto service = make();
    QSignalSpy refused(service.get(), &GoogleAnalyticsService::keyNotSaved);
    EXPECT_EQ(service->saveKey(QString::fromUtf8(loginfixture::keyFile())), std::nullopt);
    EXPECT_EQ(service->connectedEmail(), loginfixture::kEmail);
    store->status = platform::SecretStore::Status::Failed;
    store->answerAll();
    EXPECT_EQ(refused.size(), 1);
    EXPECT_EQ(service->connectedEmail(), std::nullopt);
}

TEST_F(GoogleAnalyticsServiceTest, KeyTheKeyringKeptOnClearingComesBackWithAnError)
{
    auto service = make();
    ASSERT_EQ(service->connectedEmail(), loginfixture::kEmail);
    store->deferred = true;
    service->clearKey();
    EXPECT_EQ(service->connectedEmail(), std::nullopt);
    store->status = platform::SecretStore::Status::Failed;
    store->answerAll();
    EXPECT_EQ(service->connectedEmail(), loginfixture::kEmail);
    EXPECT_EQ(service->figures().error, "Couldn't remove the key from your keyring");
    EXPECT_TRUE(store->items.contains(kItem));
}

TEST_F(GoogleAnalyticsServiceTest, ClearingDropsAnswersOnTheirWay)
{
    auto service = make();
    refreshAndWait(*service);
    reports.route(kRealtime, liveReport(99, 150));
    service->refresh();
    service->clearKey();
    settle(500);

    // Nothing read with the key stays, on the pill neither.
    EXPECT_EQ(service->figures(), AnalyticsFigures());
    EXPECT_EQ(service->connectedEmail(), std::nullopt);
    EXPECT_EQ(live.liveVisitors(), std::nullopt);
    EXPECT_FALSE(store->items.contains(kItem));

    // A new key signs in afresh.
    EXPECT_EQ(service->saveKey(QString::fromUtf8(loginfixture::keyFile("test-key-pkcs1.pem", signIn.url("/token").toString()))),
        std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !service->figures().loading && tokensIssued == 2; }));
}

// Answers count only for the window and property they were asked for: a late one for a window or
// property left since never replaces the figures of the one shown.
TEST_F(GoogleAnalyticsServiceTest, LateReportsForAnotherWindowOrPropertyAreDropped)
{
    // The week's reports come five times slower than the month's.
    auto byWindow = [](int monthVisitors, int weekVisitors) {
        return [=](const Request& r) {
            const bool week = bodyOf(r).value("dateRanges").toArray().first().toObject().value("startDate") == "7daysAgo";
            const QByteArray visitors = QByteArray::number(week ? weekVisitors : monthVisitors);
            const QByteArray rows = reportName(r) == "overview"
                ? R"([{"metricValues":[{"value":")" + visitors + R"("},{"value":"1"},{"value":"0"},{"value":"1"}]}])"
                : R"([{"dimensionValues":[{"value":"/)" + visitors + R"("}],"metricValues":[{"value":"1"}]}])";
            return report(r, rows, week ? 1000 : 200);
        };
    };
    reports.respond(kReport, byWindow(9999, 2345));
    auto service = std::make_unique<GoogleAnalyticsService>(keychain, *defaults, live, 4000);
    service->setDays(30);
    refreshAndWait(*service);
    ASSERT_EQ(service->figures().visitors, 9999);

    // 7d, then back to 30d while the week is still on its way.
    service->setDays(7);
    EXPECT_EQ(service->figures().visitors, std::nullopt) << "the month's figures are not the week's";
    service->refresh();
    ASSERT_TRUE(waitUntil([&] { return reports.requests().size() == 8; }));
    service->setDays(30);
    refreshAndWait(*service);
    settle(1200);
    EXPECT_EQ(service->figures().days, 30);
    EXPECT_EQ(service->figures().visitors, 9999);
    EXPECT_EQ(service->figures().pages, (AnalyticsBreakdown { { "/9999", 1 } }));

    // Another property: the first one's figures go at once, and its late answers after them.
    reports.respond(kReport, [byWindow](const Request& r) {
        Reply late = byWindow(1, 1)(r);
        late.delayMs = 1000;
        return late;
    });
    reports.respond("/v1beta/properties/456:runReport", byWindow(456, 4560));
    reports.route("/v1beta/properties/456:runRealtimeReport", liveReport(4));
    service->refresh();
    ASSERT_TRUE(waitUntil([&] { return reports.requests().size() == 16; }));
    defaults->setString("ga_property_id", "456");
    EXPECT_EQ(service->figures().visitors, std::nullopt);
    EXPECT_EQ(service->figures().liveVisitors, std::nullopt);
    refreshAndWait(*service);
    settle(1200);
    EXPECT_EQ(service->figures().visitors, 456);
    EXPECT_EQ(service->figures().liveVisitors, 4);
}

// A tick while the reports are still out waits: each round would otherwise be dropped for the
// next one before a slow server could answer it.
TEST_F(GoogleAnalyticsServiceTest, ReportsSlowerThanTheIntervalStillArrive)
{
    reports.respond(kReport, [](const Request& r) {
        return report(r, reportName(r) == "overview" ? R"([{"metricValues":[{"value":"120"},{"value":"1"},{"value":"0"},{"value":"1"}]}])" : "",
            5000);
    });
    auto service = std::make_unique<GoogleAnalyticsService>(keychain, *defaults, live, 20000);
    ASSERT_LT(service->intervalMs(), 5000);
    service->start();
    EXPECT_TRUE(waitUntil([&] { return service->figures().visitors == 120; }, 20000));
}

TEST(GoogleAnalyticsServiceRealTest, WithoutTheTestServerTheMinuteIsTheInterval)
{
    qunsetenv("ORVINTA_MOCK_GA");
    auto store = std::make_shared<testing::orvinta::FakeSecretStore>();
    Keychain keychain(*store);
    platform::Defaults defaults(testing::orvinta::freshPath("google"));
    LiveActivityCenter live;
    EXPECT_EQ(GoogleAnalyticsService(keychain, defaults, live).intervalMs(), 60000);
}
