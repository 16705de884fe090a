/*
 * Builds the HTTP requests that ask each store for one page of sales, or Dodo Payments for one
 * payment, but sends nothing itself. makeRequest() picks the store's path and query, address()
 * joins them to the real or test origin, and request() adds the key and the limits common to all
 * of them. Page numbers come in counted from 0 and cursors come from RevenuePaging, so sizes and
 * sort orders here must agree with what paging and RevenueService expect. ShopifyKey::split()
 * checks the store name before it becomes part of an address.
 */
#include "business/RevenueRequests.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QRegularExpression>

namespace {

const QString kStripeHost = QStringLiteral("api.stripe.com");
const QString kPolarHost = QStringLiteral("api.polar.sh");
const QString kDodoHost = QStringLiteral("live.dodopayments.com");
const QString kLemonHost = QStringLiteral("api.lemonsqueezy.com");
const QString kGumroadHost = QStringLiteral("api.gumroad.com");
const QString kPaddleHost = QStringLiteral("api.paddle.com");
const QString kShopDomain = QStringLiteral("myshopify.com");
const QString kShopifyOrdersPath = QStringLiteral("/admin/api/2024-10/orders.json");

using Query = QList<QPair<QString, QString>>;

// Names are encoded as well as values, so "created[gte]" goes out as created%5Bgte%5D, and an "&"
// or "=" inside a cursor cannot start a new parameter.
QByteArray encodedQuery(const Query& items)
{
    QByteArray out;
    for (const auto& [name, value] : items) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

// origin (replaced by a loopback test server when one is given) + path + query.
QUrl address(const QString& builtInOrigin, const QByteArray& encodedPath, const Query& query, const std::optional<QUrl>& mockBase)
{
    // An empty QUrl stands for having no test server.
    const QUrl base = platform::Http::serviceBase(builtInOrigin, mockBase.value_or(QUrl()));
    QByteArray text = base.toEncoded(QUrl::StripTrailingSlash) + encodedPath;
    if (!query.isEmpty())
        text += '?' + encodedQuery(query);
    // Path and query arrive already percent-encoded, so the joined bytes are parsed as they are.
    // Strict mode gives an invalid URL for malformed text instead of repairing it.
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

platform::HttpRequest request(QUrl url, const QString& key)
{
    platform::HttpRequest r;
    r.url = std::move(url);
    r.headers.append({ "Authorization", "Bearer " + key.toUtf8() });
    r.timeoutMs = RevenueRequests::kTimeoutMs;
    // A page holds up to 250 orders (Shopify), each with its lines, taxes and addresses.
    r.maxBodyBytes = 8 * 1024 * 1024;
    r.carriesSecret = true;
    return r;
}

QString number(qint64 n)
{
    return QString::number(n);
}

} // namespace

std::optional<ShopifyKey> ShopifyKey::split(const QString& key)
{
    const QString trimmed = key.trimmed();
    // The last colon is the cut because the store part may carry a port: "shop.test:8080:abc"
    // gives "shop.test:8080" and "abc". A token containing a colon would therefore be cut in the
    // wrong place.
    const int colon = trimmed.lastIndexOf(':');
    if (colon < 0)
        return std::nullopt;
    QString shop = trimmed.left(colon).trimmed().toLower();
    shop.remove(QStringLiteral("https://"));
    shop.remove(QStringLiteral("http://"));
    if (shop.endsWith('/'))
        shop.chop(1);
    if (!shop.contains('.'))
        shop += '.' + kShopDomain;
    const QString token = trimmed.mid(colon + 1).trimmed();
    // A host and an optional port and nothing else, so the store part cannot change what the
    // address means ("a.com@elsewhere", "x/..", "#").
    static const QRegularExpression host(QStringLiteral("^[a-z0-9.-]+(:[0-9]{1,5})?$"));
    if (shop.isEmpty() || token.isEmpty() || !host.match(shop).hasMatch())
        return std::nullopt;
    return ShopifyKey { shop, token };
}

namespace RevenueRequests {

QString demonstrationShop()
{
    return "demo-store." + kShopDomain;
}

QString keyFormError()
{
    return "Enter the store and token as store." + kShopDomain + ":token";
}

QString sinceText(const QDateTime& since)
{
    // The literal Z is right only because toUTC() comes first: 02:00 at +02:00 is written as
    // 00:00:00Z. Fractions of a second are cut, so the text is never later than since.
    return since.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + 'Z';
}

std::optional<platform::HttpRequest> makeRequest(RevenueProvider provider, const QString& key, const QDateTime& since,
    int page, const std::optional<QString>& cursor, const std::optional<QUrl>& mockBase)
{
    const QString sinceValue = sinceText(since);
    Query query;
    switch (provider) {
    case RevenueProvider::Stripe:
        // This store takes the start as whole seconds since the epoch, not as the text used for
        // the others.
        query = { { "limit", "100" }, { "created[gte]", number(since.toSecsSinceEpoch()) } };
        if (cursor)
            query.append({ "starting_after", *cursor });
        return request(address(kStripeHost, "/v1/charges", query, mockBase), key);
    case RevenueProvider::Polar:
        // The counter starts at 0 but this store's pages start at 1, hence page + 1. Newest first
        // is the order RevenueService::completeFrom needs to make use of a walk that was cut
        // short.
        query = { { "limit", "100" }, { "page", number(page + 1) }, { "sorting", "-created_at" },
            { "created_after", sinceValue } };
        return request(address(kPolarHost, "/v1/orders/", query, mockBase), key);
    case RevenueProvider::Dodo:
        // The page size must stay equal to kPageSize, which RevenueService passes to
        // RevenuePaging::next to recognise a full page. If 50 were asked for here, no page would
        // look full and the walk would stop after the first. The page number goes out unchanged,
        // counted from 0.
        query = { { "page_size", "100" }, { "page_number", number(page) }, { "status", "succeeded" },
            { "created_at_gte", sinceValue } };
        return request(address(kDodoHost, "/payments", query, mockBase), key);
    case RevenueProvider::Lemon: {
        // The smaller page does no harm to paging, since the end is found from the reply's
        // lastPage and not from the number of rows.
        query = { { "page[size]", "50" }, { "page[number]", number(page + 1) } };
        platform::HttpRequest r = request(address(kLemonHost, "/v1/orders", query, mockBase), key);
        r.headers.prepend({ "Accept", "application/vnd.api+json" });
        return r;
    }
    case RevenueProvider::Gumroad:
        // The store pages with the key of its reply; the page number alone would give page one again.
        query = { { "after", sinceValue.left(10) }, { "page", number(page + 1) } };
        if (cursor)
            query.append({ "page_key", *cursor });
        return request(address(kGumroadHost, "/v2/sales", query, mockBase), key);
    case RevenueProvider::Paddle:
        query = { { "status", "completed" }, { "order_by", "billed_at[DESC]" }, { "per_page", "100" },
            { "billed_at[GTE]", sinceValue } };
        if (cursor)
            query.append({ "after", *cursor });
        return request(address(kPaddleHost, "/transactions", query, mockBase), key);
    case RevenueProvider::Shopify: {
        auto split = ShopifyKey::split(key);
        // RevenueService uses the key "fake" with a test server, which has no colon and cannot
        // split, so a made-up store and token take its place.
        if (!split && mockBase)
            split = ShopifyKey { demonstrationShop(), QStringLiteral("fake") };
        if (!split)
            return std::nullopt;
        // A following page is named by the reply's page_info, which the store accepts only with
        // the limit beside it.
        if (cursor)
            query = { { "limit", "250" }, { "page_info", *cursor } };
        else
            query = { { "status", "any" }, { "limit", "250" }, { "created_at_min", sinceValue } };
        platform::HttpRequest r = request(address("https://" + split->shop, kShopifyOrdersPath.toUtf8(), query, mockBase), key);
        r.headers.prepend({ "X-Shopify-Access-Token", split->token.toUtf8() });
        return r;
    }
    }
    return std::nullopt;
}

platform::HttpRequest settlementRequest(const QString& paymentId, const QString& key, const std::optional<QUrl>& mockBase)
{
    // The id is encoded so that a "/" or "?" in it stays within its path segment.
    return request(address(kDodoHost, "/payments/" + QUrl::toPercentEncoding(paymentId), {}, mockBase), key);
}

} // namespace RevenueRequests
