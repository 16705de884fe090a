/*
 * Checks the requests sent to each store and the choice of the following page, without any
 * network: requests are built and inspected, and replies are literals. RevenueRequests turns
 * provider, key, start date, page index and cursor into a URL and headers, while RevenuePaging
 * reads a reply and says which page index and cursor to ask for next, or that the walk is over.
 * The two have to agree on the page index, which counts from zero whatever number the store itself
 * uses. items() and header() take the built request apart for comparison.
 */
#include "business/RevenuePaging.h"
#include "business/RevenueRequests.h"

#include <QJsonDocument>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

using Items = QList<QPair<QString, QString>>;

// 1714608000 in seconds since the epoch, the form Stripe is asked in; the other stores get it as
// text.
const QDateTime kSince(QDate(2024, 5, 2), QTime(0, 0), QTimeZone::utc());
// Without a test server the requests keep the store's real address.
const std::optional<QUrl> kNoMock;

Items items(const QUrl& url)
{
    // The query is split while still encoded and decoded afterwards. Decoding first would break
    // the cursor "txn_1&x=y" into two items. The order of the items is kept, so the comparison
    // also covers their order.
    return QUrlQuery(url.query(QUrl::FullyEncoded)).queryItems(QUrl::FullyDecoded);
}

QByteArray header(const platform::HttpRequest& r, const QByteArray& name)
{
    // Names are compared byte for byte, case included, and the first match wins. A missing header
    // gives the same empty value as a header without content.
    for (const auto& [n, v] : r.headers) {
        if (n == name)
            return v;
    }
    return {};
}

TEST(RevenueRequestsTest, ShopifyKeysSplitIntoHostAndToken)
{
    // The key is trimmed, the host put in lower case and the token left as it is. A name without a
    // dot gets .myshopify.com; a scheme and a closing slash are dropped. The last colon parts the
    // token, which leaves the port 8443 with its host. A missing token is refused, and so is a
    // host with a space, a user part, a path or a fragment, since the URL would then point
    // somewhere other than the text suggests.
    const QList<std::pair<QString, std::optional<std::pair<QString, QString>>>> cases {
        { "  MyStore:Ab12 \n", std::pair { QString("mystore.myshopify.com"), QString("Ab12") } },
        { "HTTPS://A.B/:tok", std::pair { QString("a.b"), QString("tok") } },
        { "shop.example.com:8443:tok", std::pair { QString("shop.example.com:8443"), QString("tok") } },
        { "a.b", std::nullopt },
        { "a.b:", std::nullopt },
        { "my shop:tok", std::nullopt },
        { "a.com@evil.example:tok", std::nullopt },
        { "x/..:tok", std::nullopt },
        { "a.b#frag:tok", std::nullopt },
    };
    for (const auto& [key, expected] : cases) {
        SCOPED_TRACE(key.toStdString());
        const auto split = ShopifyKey::split(key);
        // Compared first and fatally, because the lines below read both values.
        ASSERT_EQ(split.has_value(), expected.has_value());
        if (split) {
            EXPECT_EQ(split->shop, expected->first);
            EXPECT_EQ(split->token, expected->second);
        }
    }
}

// Every provider's first and following page: address, decoded query in order, extra header.
TEST(RevenueRequestsTest, EachProviderAsksForItsPage)
{
    // An empty extraName means that the provider needs no header beyond Authorization, and that
    // check is then left out.
    struct Case {
        RevenueProvider provider;
        QString key;
        int page;
        std::optional<QString> cursor;
        QString address;
        Items query;
        QByteArray extraName;
        QByteArray extraValue;
    };
    const QString since = "2024-05-02T00:00:00Z";
    // The same index gives different numbers: index 1 is page 2 for Polar and Gumroad but
    // page_number 1 for Dodo, and index 0 is page 1 for Lemon. Stripe, Gumroad, Paddle and Shopify
    // go on by cursor, while Polar ignores the one it is given. Shopify's following page carries
    // just limit and page_info, without the status and date filters of the first.
    const QList<Case> cases {
        { RevenueProvider::Stripe, "rk", 0, std::nullopt, "https://api.stripe.com/v1/charges",
            { { "limit", "100" }, { "created[gte]", "1714608000" } }, {}, {} },
        { RevenueProvider::Stripe, "rk", 1, "ch_9", "https://api.stripe.com/v1/charges",
            { { "limit", "100" }, { "created[gte]", "1714608000" }, { "starting_after", "ch_9" } }, {}, {} },
        { RevenueProvider::Polar, "pk", 1, "ignored", "https://api.polar.sh/v1/orders/",
            { { "limit", "100" }, { "page", "2" }, { "sorting", "-created_at" }, { "created_after", since } }, {}, {} },
        { RevenueProvider::Dodo, "dk", 1, std::nullopt, "https://live.dodopayments.com/payments",
            { { "page_size", "100" }, { "page_number", "1" }, { "status", "succeeded" }, { "created_at_gte", since } }, {}, {} },
        { RevenueProvider::Lemon, "lk", 0, std::nullopt, "https://api.lemonsqueezy.com/v1/orders",
            { { "page[size]", "50" }, { "page[number]", "1" } }, "Accept", "application/vnd.api+json" },
        { RevenueProvider::Gumroad, "gk", 1, "KEY+/=", "https://api.gumroad.com/v2/sales",
            { { "after", "2024-05-02" }, { "page", "2" }, { "page_key", "KEY+/=" } }, {}, {} },
        { RevenueProvider::Paddle, "ak", 1, "txn_1&x=y", "https://api.paddle.com/transactions",
            { { "status", "completed" }, { "order_by", "billed_at[DESC]" }, { "per_page", "100" },
                { "billed_at[GTE]", since }, { "after", "txn_1&x=y" } }, {}, {} },
        { RevenueProvider::Shopify, "shop:tok", 0, std::nullopt, "https://shop.myshopify.com/admin/api/2024-10/orders.json",
            { { "status", "any" }, { "limit", "250" }, { "created_at_min", since } }, "X-Shopify-Access-Token", "tok" },
        { RevenueProvider::Shopify, "shop:tok", 1, "eyUeYWR1L4bqQwz6pN", "https://shop.myshopify.com/admin/api/2024-10/orders.json",
            { { "limit", "250" }, { "page_info", "eyUeYWR1L4bqQwz6pN" } }, "X-Shopify-Access-Token", "tok" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(RevenueProviders::toRaw(k.provider).toStdString() + " page " + std::to_string(k.page));
        const auto r = RevenueRequests::makeRequest(k.provider, k.key, kSince, k.page, k.cursor, kNoMock);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->method, "GET");
        EXPECT_EQ(r->url.adjusted(QUrl::RemoveQuery).toString(), k.address);
        EXPECT_EQ(items(r->url), k.query);
        // This holds for Shopify too: the whole key "shop:tok" goes here, while its own header
        // gets the token alone.
        EXPECT_EQ(header(*r, "Authorization"), "Bearer " + k.key.toUtf8());
        if (!k.extraName.isEmpty()) {
            EXPECT_EQ(header(*r, k.extraName), k.extraValue);
        }
        EXPECT_EQ(r->timeoutMs, 20000);
        // The key travels in the headers of each of these requests, so each has to be marked as
        // carrying it.
        EXPECT_TRUE(r->carriesSecret);
    }
}

TEST(RevenueRequestsTest, SinceTextIsTheUtcInstant)
{
    // Local midnight two hours east of UTC is the evening before in UTC, and so is Gumroad's date.
    const QDateTime midnight(QDate(2024, 5, 2), QTime(0, 0), QTimeZone("Europe/Berlin"));
    // Berlin is on summer time in May, two hours ahead, so midnight on 2 May is 22:00 on 1 May in
    // UTC.
    EXPECT_EQ(RevenueRequests::sinceText(midnight), "2024-05-01T22:00:00Z");
    const auto r = RevenueRequests::makeRequest(RevenueProvider::Gumroad, "k", midnight, 0, std::nullopt, kNoMock);
    EXPECT_EQ(items(r->url).value(0), (QPair<QString, QString>("after", "2024-05-01")));
}

TEST(RevenueRequestsTest, TestServerReplacesTheOriginOnlyOnLoopback)
{
    // Scheme, host and port are taken from the test server and the store's path is kept.
    const QUrl local("http://127.0.0.1:8123");
    const auto mocked = RevenueRequests::makeRequest(RevenueProvider::Polar, "k", kSince, 0, std::nullopt, local);
    EXPECT_EQ(mocked->url.adjusted(QUrl::RemoveQuery).toString(), "http://127.0.0.1:8123/v1/orders/");

    // A test server that is not on loopback does not make the call fail. It is ignored, and the
    // request goes to the store's own https address.
    const auto refused = RevenueRequests::makeRequest(RevenueProvider::Polar, "k", kSince, 0, std::nullopt,
        QUrl("http://collector.example:8123"));
    EXPECT_EQ(refused->url.host(), "api.polar.sh");
    EXPECT_EQ(refused->url.scheme(), "https");

    // An unsplittable Shopify key: the demonstration shop under a test server, nothing otherwise.
    EXPECT_FALSE(RevenueRequests::makeRequest(RevenueProvider::Shopify, "fake", kSince, 0, std::nullopt, kNoMock));
    // With no colon to split at, the whole key serves as the token, and the address is the test
    // server's.
    const auto demo = RevenueRequests::makeRequest(RevenueProvider::Shopify, "fake", kSince, 0, std::nullopt, local);
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->url.port(), 8123);
    EXPECT_EQ(header(*demo, "X-Shopify-Access-Token"), "fake");
    EXPECT_EQ(header(*demo, "Authorization"), "Bearer fake");
}

TEST(RevenueRequestsTest, SettlementPathHoldsTheIdAsOneSegment)
{
    const auto r = RevenueRequests::settlementRequest("pay/../x?y#z", "dk", QUrl("http://127.0.0.1:9000"));
    // Compared in encoded form, as a decoded one would hide the difference. The slashes in the id
    // become %2F, so ".." is no step up the path, and ? and # start neither a query nor a
    // fragment.
    EXPECT_EQ(r.url.toEncoded(), "http://127.0.0.1:9000/payments/pay%2F..%2Fx%3Fy%23z");
    EXPECT_FALSE(r.url.hasQuery());
    EXPECT_EQ(header(r, "Authorization"), "Bearer dk");
    EXPECT_EQ(r.timeoutMs, 20000);
}

TEST(RevenueRequestsTest, NextPageAsEachProviderPages)
{
    using Next = RevenuePaging::Next;
    struct Case {
        RevenueProvider provider;
        QByteArray reply;
        QByteArray link;
        std::optional<Next> next;
    };
    // Dodo's reply has no field here that tells of further pages, so a full page of 100 rows is
    // the sign that there may be more, and a page of one row ends the walk.
    QByteArray hundred = "[";
    for (int i = 0; i < 100; ++i)
        hundred += (i ? ",{}" : "{}");
    hundred += "]";
    // Each case stands at index 2, the third page. Polar therefore goes on with max_page 4 and
    // stops at 3. Values of the wrong kind end the walk: "9" as text, a lastPage of 3.5, a numeric
    // Paddle id. So does has_more without a row to take the cursor from. Gumroad's key may also
    // come from next_page_url and is decoded, k%2B3 to k+3. Shopify must pick the link marked
    // next, not the previous one before it.
    const QList<Case> cases {
        { RevenueProvider::Stripe, R"({"has_more":true,"data":[{"id":"a"},{"id":"b"}]})", {}, Next { 3, "b" } },
        { RevenueProvider::Stripe, R"({"has_more":true,"data":[]})", {}, std::nullopt },
        { RevenueProvider::Stripe, R"({"has_more":false,"data":[{"id":"a"}]})", {}, std::nullopt },
        { RevenueProvider::Polar, R"({"pagination":{"max_page":4}})", {}, Next { 3, std::nullopt } },
        { RevenueProvider::Polar, R"({"pagination":{"max_page":3}})", {}, std::nullopt },
        { RevenueProvider::Polar, R"({"pagination":{"max_page":"9"}})", {}, std::nullopt },
        { RevenueProvider::Dodo, "{\"items\":" + hundred + "}", {}, Next { 3, std::nullopt } },
        { RevenueProvider::Dodo, R"({"items":[{}]})", {}, std::nullopt },
        { RevenueProvider::Dodo, R"({})", {}, std::nullopt },
        { RevenueProvider::Lemon, R"({"meta":{"page":{"lastPage":5}}})", {}, Next { 3, std::nullopt } },
        { RevenueProvider::Lemon, R"({"meta":{"page":{"lastPage":3.5}}})", {}, std::nullopt },
        { RevenueProvider::Gumroad, R"({"next_page_key":"k2"})", {}, Next { 3, "k2" } },
        { RevenueProvider::Gumroad, R"({"next_page_url":"/v2/sales?page_key=k%2B3&after=x"})", {}, Next { 3, "k+3" } },
        { RevenueProvider::Gumroad, R"({"next_page_url":"/v2/sales?page=3"})", {}, std::nullopt },
        { RevenueProvider::Paddle, R"({"meta":{"pagination":{"has_more":true}},"data":[{"id":"t1"}]})", {}, Next { 3, "t1" } },
        { RevenueProvider::Paddle, R"({"meta":{"pagination":{"has_more":true}},"data":[{"id":5}]})", {}, std::nullopt },
        { RevenueProvider::Shopify, R"({"orders":[]})",
            R"(<https://s.myshopify.com/admin/api/2024-10/orders.json?limit=250&page_info=abc>; rel="previous", <https://s.myshopify.com/admin/api/2024-10/orders.json?limit=250&page_info=def>; rel="next")",
            Next { 3, "def" } },
        { RevenueProvider::Shopify, R"({"orders":[]})",
            R"(<https://s.myshopify.com/admin/api/2024-10/orders.json?limit=250&page_info=abc>; rel="previous")", std::nullopt },
        { RevenueProvider::Shopify, R"({"orders":[]})", {}, std::nullopt },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.reply.toStdString());
        EXPECT_EQ(RevenuePaging::next(k.provider, QJsonDocument::fromJson(k.reply).object(), 2, 100, k.link), k.next);
    }
}

} // namespace
