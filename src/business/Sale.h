#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// One paid order, charge or payment of a store, identified by id within its provider. The amount
// is in major units of currency, net of refunds where the provider tells them.
struct Sale {
    QString id;
    double amount = 0;
    QString currency;
    QDateTime date;

    bool operator==(const Sale&) const = default;
};

// The store the user connected; the raw value is the stored setting and the keyring account.
enum class RevenueProvider { Stripe, Polar, Dodo, Lemon, Gumroad, Paddle, Shopify };

namespace RevenueProviders {

// In the order they are offered for choice.
const QList<RevenueProvider>& allCases();
QString toRaw(RevenueProvider provider);
std::optional<RevenueProvider> fromRaw(const QString& raw);

} // namespace RevenueProviders

// The period the dashboard shows.
enum class SalesRange { Today, Week, Month };

namespace SalesRanges {

const QList<SalesRange>& allCases();
QString toRaw(SalesRange range);
std::optional<SalesRange> fromRaw(const QString& raw);
// "Today", "7D", "30D".
QString title(SalesRange range);
int days(SalesRange range);
// "yesterday", "previous 7 days", "previous 30 days".
QString previousLabel(SalesRange range);
// "No sales yesterday", "No sales in the previous 7 days", …
QString noPreviousSales(SalesRange range);

} // namespace SalesRanges

struct BestDay {
    QDateTime date;
    double total = 0;

    bool operator==(const BestDay&) const = default;
};

// The figures of one range: hourly buckets for today, daily ones (oldest first) otherwise.
struct SalesSummary {
    double total = 0;
    double previousTotal = 0;
    int orders = 0;
    QList<double> buckets;
    std::optional<BestDay> bestDay;
    // Whether the sales given reach back over the whole previous window, so the two compare.
    bool previousComplete = true;

    bool operator==(const SalesSummary&) const = default;
};
