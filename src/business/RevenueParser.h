#pragma once

#include "business/Sale.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// Turns one page reply of a store into sales: which rows count as paid, where their fields are,
// and how minor units become major ones. Rows that are no sale (unpaid, refunded, cancelled) are
// skipped.
namespace RevenueParser {

// Rows in reply order; rows dated before since are dropped (except Stripe's, which the request
// already filters). None when the page holds no list of rows, or a row that counts as a sale
// lacks its id, date or amount: a page that did not read, never one without sales.
std::optional<QList<Sale>> parse(const QJsonObject& reply, RevenueProvider provider, const QDateTime& since);

// An internet date-time: yyyy-MM-ddTHH:mm:ss, an optional fraction (cut to milliseconds, never
// rounded) and a required zone, "Z" or ±hh:mm. Anything else gives none.
std::optional<QDateTime> date(const std::optional<QString>& text);

// Minor units to major ones: zero- and three-decimal currencies by code, otherwise hundredths.
double major(double amount, const QString& currency);

struct Settlement {
    double amount = 0;
    QString currency;
};
// What a payment paid out, in the settlement currency (upper case).
std::optional<Settlement> dodoSettlement(const QJsonObject& payment);

// A plain decimal text ("12.50", "-3", "1999"); none for anything else.
std::optional<double> decimal(const QString& text);

} // namespace RevenueParser
