#pragma once

#include "business/Sale.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

// What the dashboard and the pill make of a list of sales. No clock of its own: days and hours are
// those of the calendar passed in.
namespace SalesLogic {

// The current window (today and the days before it, up to the range's length) against the window
// of the same length before it. Amounts are added as they are: convert first. completeFrom, when
// given, is where the sales start to be whole; a later start leaves the previous window partial.
SalesSummary summary(const QList<Sale>& sales, SalesRange range, const QDateTime& now, const platform::Calendar& calendar,
    const std::optional<QDateTime>& completeFrom = std::nullopt);

// One sale per id (the first one met wins), newest first; equal dates keep their order.
QList<Sale> merged(const QList<Sale>& first, const QList<Sale>& second);

// Every sale in target (upper case) through the dollar rates (units per dollar by upper-case code);
// none when a rate needed is missing or not positive.
std::optional<QList<Sale>> converted(const QList<Sale>& sales, const QString& target, const QMap<QString, double>& rates);

// "+12%", "+0%", "−3%" (with the minus sign U+2212), the percentage rounded half away from zero.
std::optional<QString> changeText(std::optional<double> percent);

// The display currencies on offer: the fixed list, then the sales' own codes that have a rate
// (sorted); only codes that can be shown. With no rates loaded, "USD" alone.
QStringList currencyChoices(const QList<Sale>& sales, const QMap<QString, double>& rates, const QString& display);

// Five bucket positions under the chart, evenly spread, rounded half away from zero.
QList<int> axisPositions(int count);

// The width of one bar of the chart.
constexpr double kBarWidth = 6;

// The bars of values in a width × height area, bottom-aligned, kBarWidth wide.
QList<QRectF> barRects(const QList<double>& values, double width, double height);

} // namespace SalesLogic
