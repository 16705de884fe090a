/*
 * Maps the provider and range enums to their raw strings and back, and gives ranges their labels
 * and lengths. Each fromRaw walks allCases and compares toRaw, so a value added to an enum must go
 * into both to be readable again. The previous-period wording takes its day count from days, so it
 * follows a changed length.
 */
#include "business/Sale.h"

namespace RevenueProviders {

const QList<RevenueProvider>& allCases()
{
    static const QList<RevenueProvider> all { RevenueProvider::Stripe, RevenueProvider::Polar, RevenueProvider::Dodo,
        RevenueProvider::Lemon, RevenueProvider::Gumroad, RevenueProvider::Paddle, RevenueProvider::Shopify };
    return all;
}

QString toRaw(RevenueProvider provider)
{
    switch (provider) {
    case RevenueProvider::Stripe: return QStringLiteral("stripe");
    case RevenueProvider::Polar: return QStringLiteral("polar");
    case RevenueProvider::Dodo: return QStringLiteral("dodo");
    case RevenueProvider::Lemon: return QStringLiteral("lemon");
    case RevenueProvider::Gumroad: return QStringLiteral("gumroad");
    case RevenueProvider::Paddle: return QStringLiteral("paddle");
    case RevenueProvider::Shopify: return QStringLiteral("shopify");
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return {};
}

std::optional<RevenueProvider> fromRaw(const QString& raw)
{
    for (RevenueProvider p : allCases()) {
        // The match is exact and case-sensitive: "stripe" gives Stripe, "Stripe" gives nullopt.
        if (toRaw(p) == raw)
            return p;
    }
    return std::nullopt;
}

} // namespace RevenueProviders

namespace SalesRanges {

const QList<SalesRange>& allCases()
{
    static const QList<SalesRange> all { SalesRange::Today, SalesRange::Week, SalesRange::Month };
    return all;
}

QString toRaw(SalesRange range)
{
    switch (range) {
    case SalesRange::Today: return QStringLiteral("today");
    case SalesRange::Week: return QStringLiteral("week");
    case SalesRange::Month: return QStringLiteral("month");
    }
    return {};
}

std::optional<SalesRange> fromRaw(const QString& raw)
{
    for (SalesRange r : allCases()) {
        // An unknown string falls through to nullopt, so the choice of a default range stays with
        // the caller.
        if (toRaw(r) == raw)
            return r;
    }
    return std::nullopt;
}

QString title(SalesRange range)
{
    switch (range) {
    case SalesRange::Today: return QStringLiteral("Today");
    case SalesRange::Week: return QStringLiteral("7D");
    case SalesRange::Month: return QStringLiteral("30D");
    }
    return {};
}

int days(SalesRange range)
{
    switch (range) {
    case SalesRange::Today: return 1;
    case SalesRange::Week: return 7;
    case SalesRange::Month: return 30;
    }
    // A value outside the enum still counts as one day, so the result is never below 1.
    return 1;
}

QString previousLabel(SalesRange range)
{
    if (range == SalesRange::Today)
        return QStringLiteral("yesterday");
    return QStringLiteral("previous %1 days").arg(days(range));
}

QString noPreviousSales(SalesRange range)
{
    if (range == SalesRange::Today)
        return QStringLiteral("No sales yesterday");
    return "No sales in the " + previousLabel(range);
}

} // namespace SalesRanges
