/*
 * Decides from one page's reply whether another page follows and how to ask for it. next() looks
 * for the provider's own sign of more pages: a has_more flag with the last row's id, a page count,
 * a full page, a key in the body or a Link header. The helpers give nothing for a missing or
 * mistyped field, so a malformed reply ends the walk instead of repeating a page. No state is
 * kept; the caller carries the returned counter and cursor into its next request.
 */
#include "business/RevenuePaging.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QUrl>
#include <QUrlQuery>
#include <cmath>

namespace RevenuePaging {

namespace {

// An integral JSON number.
std::optional<qint64> integer(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // A double holds whole numbers exactly up to about 9.007e15, so this bound keeps the cast
    // below exact and within qint64; 3.5 and 1e16 both give none.
    if (d != std::trunc(d) || std::fabs(d) > 9e15)
        return std::nullopt;
    return qint64(d);
}

std::optional<QString> lastTextId(const QJsonObject& reply, const QString& list)
{
    const QJsonArray rows = reply.value(list).toArray();
    if (rows.isEmpty())
        return std::nullopt;
    const QJsonValue id = rows.last().toObject().value("id");
    return id.isString() ? std::optional(id.toString()) : std::nullopt;
}

std::optional<QString> queryItem(const QString& address, const QString& name)
{
    const QUrl url(address);
    // The query is split while still encoded, so a %26 inside a value is not taken for a
    // separator; the value is decoded only once it has been picked out.
    const QUrlQuery query(url.query(QUrl::FullyEncoded));
    if (!query.hasQueryItem(name))
        return std::nullopt;
    const QString value = query.queryItemValue(name, QUrl::FullyDecoded);
    return value.isEmpty() ? std::nullopt : std::optional(value);
}

// The page_info of the rel="next" entry of a Link header.
std::optional<QString> nextPageInfo(const QByteArray& header)
{
    for (const QByteArray& entry : header.split(',')) {
        const int open = entry.indexOf('<');
        const int close = entry.indexOf('>', open + 1);
        if (open < 0 || close < 0)
            continue;
        const QByteArray params = entry.mid(close + 1);
        bool isNext = false;
        for (const QByteArray& param : params.split(';')) {
            const QByteArray p = param.trimmed();
            if (p == "rel=\"next\"" || p == "rel=next")
                isNext = true;
        }
        if (isNext)
            return queryItem(QString::fromUtf8(entry.mid(open + 1, close - open - 1)), "page_info");
    }
    return std::nullopt;
}

} // namespace

std::optional<Next> next(RevenueProvider provider, const QJsonObject& reply, int page, int pageSize, const QByteArray& linkHeader)
{
    // page counts from 0, so following is also the number of pages read so far.
    const int following = page + 1;
    switch (provider) {
    case RevenueProvider::Stripe:
        if (reply.value("has_more").toBool(false)) {
            // Without a readable last id there is nothing to continue from, so the walk ends even
            // though has_more is true.
            if (auto id = lastTextId(reply, "data"))
                return Next { following, id };
        }
        return std::nullopt;
    case RevenueProvider::Polar: {
        const auto maxPage = integer(reply.value("pagination").toObject().value("max_page"));
        // With max_page 3, page 1 gives following 2 and goes on; page 2 gives 3 and stops.
        if (maxPage && following < *maxPage)
            return Next { following, std::nullopt };
        return std::nullopt;
    }
    case RevenueProvider::Dodo: {
        const QJsonValue items = reply.value("items");
        // No page count is read here, so a full page stands for more: 100 rows of 100 lead to one
        // more request, which ends the walk if it comes back empty, while 99 rows end it at once.
        if (items.isArray() && items.toArray().size() >= pageSize)
            return Next { following, std::nullopt };
        return std::nullopt;
    }
    case RevenueProvider::Lemon: {
        const auto last = integer(reply.value("meta").toObject().value("page").toObject().value("lastPage"));
        if (last && following < *last)
            return Next { following, std::nullopt };
        return std::nullopt;
    }
    case RevenueProvider::Gumroad: {
        // The key of the next page, given directly or inside the next page's address.
        const QJsonValue key = reply.value("next_page_key");
        if (key.isString() && !key.toString().isEmpty())
            return Next { following, key.toString() };
        const QJsonValue address = reply.value("next_page_url");
        if (address.isString()) {
            if (auto fromAddress = queryItem(address.toString(), "page_key"))
                return Next { following, fromAddress };
        }
        return std::nullopt;
    }
    case RevenueProvider::Paddle:
        if (reply.value("meta").toObject().value("pagination").toObject().value("has_more").toBool(false)) {
            if (auto id = lastTextId(reply, "data"))
                return Next { following, id };
        }
        return std::nullopt;
    case RevenueProvider::Shopify:
        if (auto info = nextPageInfo(linkHeader))
            return Next { following, info };
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace RevenuePaging
