#pragma once

#include "business/Sale.h"
#include "platform/Http.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>

// The shop part and the access token of a Shopify key "store:token".
struct ShopifyKey {
    QString shop;
    QString token;

    // Cut at the last colon; a bare store name gets the shop domain. The store part must be a
    // host name (letters, digits, "-", ".") with an optional ":port"; anything else gives none.
    static std::optional<ShopifyKey> split(const QString& key);
};

// How one page of sales since an instant is asked of each store.
namespace RevenueRequests {

constexpr int kTimeoutMs = 20000;
constexpr int kPageSize = 100;

// The store used when a test server stands in and no key splits.
QString demonstrationShop();
// "Enter the store and token as store.<domain>:token".
QString keyFormError();

// since in UTC as yyyy-MM-ddTHH:mm:ssZ.
QString sinceText(const QDateTime& since);

// One GET for the page (0 for the first) and the cursor of the reply before. A test-server base
// (loopback only; anything else is refused and the real host stays) replaces scheme, host and
// port. None only for a Shopify key that does not split while no test server stands in.
std::optional<platform::HttpRequest> makeRequest(RevenueProvider provider, const QString& key, const QDateTime& since,
    int page, const std::optional<QString>& cursor, const std::optional<QUrl>& mockBase);

// The payment's own record on the Dodo Payments host, for its settlement.
platform::HttpRequest settlementRequest(const QString& paymentId, const QString& key, const std::optional<QUrl>& mockBase);

} // namespace RevenueRequests
