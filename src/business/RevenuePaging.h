#pragma once

#include "business/Sale.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// Where the page after a reply starts, as each store pages.
namespace RevenuePaging {

struct Next {
    int page = 0;
    std::optional<QString> cursor;

    bool operator==(const Next&) const = default;
};

// reply is the page asked with counter page; linkHeader is its Link header (Shopify names its
// next page there). None when the walk ends; missing or mistyped fields end it too.
std::optional<Next> next(RevenueProvider provider, const QJsonObject& reply, int page, int pageSize,
    const QByteArray& linkHeader = {});

} // namespace RevenuePaging
