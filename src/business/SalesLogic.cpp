/*
 * Turns lists of sales into the figures, texts and bar shapes of a sales period, as functions that
 * share no state. summary adds amounts without looking at their currency, so a mixed list has to
 * go through converted first, and lists that may overlap through merged, or sales would count
 * twice. The buckets it returns can then be laid out by barRects.
 */
#include "business/SalesLogic.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace SalesLogic {

namespace {

bool inWindow(const QDateTime& t, const QDateTime& from, const QDateTime& to)
{
    // Half open, so a sale at exactly midnight belongs to the window starting there and is not
    // counted in two.
    return from <= t && t < to;
}

} // namespace

SalesSummary summary(const QList<Sale>& sales, SalesRange range, const QDateTime& now, const platform::Calendar& calendar,
    const std::optional<QDateTime>& completeFrom)
{
    const int days = SalesRanges::days(range);
    const QDate today = calendar.dateOf(now);
    // With today 30 June and 7 days, firstDay is 24 June and the previous window starts on 17
    // June.
    const QDate firstDay = today.addDays(1 - days);
    // Whole calendar days, so a window across a daylight-saving change has a 23- or 25-hour day.
    const QDateTime windowStart = calendar.startOfDay(firstDay);
    const QDateTime previousStart = calendar.startOfDay(firstDay.addDays(-days));
    const QDateTime windowEnd = calendar.startOfDay(today.addDays(1));
    SalesSummary out;
    // Without valid boundaries the figures stay zero and buckets stays empty, so callers can't
    // rely on its length.
    if (!windowStart.isValid() || !previousStart.isValid() || !windowEnd.isValid())
        return out;

    out.previousComplete = !completeFrom || *completeFrom <= previousStart;
    out.buckets = QList<double>(range == SalesRange::Today ? 24 : days, 0.0);
    for (const Sale& sale : sales) {
        if (inWindow(sale.date, previousStart, windowStart)) {
            out.previousTotal += sale.amount;
            continue;
        }
        if (!inWindow(sale.date, windowStart, windowEnd))
            continue;
        out.total += sale.amount;
        ++out.orders;
        if (range == SalesRange::Today) {
            // The hour is the calendar zone's local one, so an hour repeated by a clock change
            // adds into the same bucket.
            const int hour = sale.date.toTimeZone(calendar.timeZone).time().hour();
            out.buckets[hour] += sale.amount;
            continue;
        }
        const qint64 index = firstDay.daysTo(calendar.dateOf(sale.date));
        if (index >= 0 && index < days)
            out.buckets[int(index)] += sale.amount;
    }
    if (range == SalesRange::Today)
        return out;

    int best = 0;
    for (int i = 1; i < out.buckets.size(); ++i) {
        // Strictly greater, so the earlier of two equal days wins.
        if (out.buckets[i] > out.buckets[best])
            best = i;
    }
    // With no sales, or only amounts of zero or less, there is no best day.
    if (out.buckets[best] > 0) {
        const QDateTime day = calendar.startOfDay(firstDay.addDays(best));
        if (day.isValid())
            out.bestDay = BestDay { day, out.buckets[best] };
    }
    return out;
}

QList<Sale> merged(const QList<Sale>& first, const QList<Sale>& second)
{
    QList<Sale> out;
    QSet<QString> seen;
    // Argument order matters: if both lists hold an id with different amounts, the one in first is
    // kept. Ids alone are compared, so both lists should come from one provider.
    for (const QList<Sale>* list : { &first, &second }) {
        for (const Sale& sale : *list) {
            if (seen.contains(sale.id))
                continue;
            seen.insert(sale.id);
            out.append(sale);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Sale& a, const Sale& b) { return a.date > b.date; });
    return out;
}

std::optional<QList<Sale>> converted(const QList<Sale>& sales, const QString& target, const QMap<QString, double>& rates)
{
    auto rateOf = [&](const QString& code) -> std::optional<double> {
        if (code == QLatin1String("USD"))
            return 1.0;
        const auto it = rates.constFind(code);
        // Written as a negation so that NaN is refused along with zero and negative rates.
        if (it == rates.constEnd() || !(*it > 0))
            return std::nullopt;
        return *it;
    };
    const QString to = target.toUpper();
    const auto targetRate = rateOf(to);
    if (!targetRate)
        return std::nullopt;
    QList<Sale> out;
    out.reserve(sales.size());
    for (const Sale& sale : sales) {
        Sale s = sale;
        const QString code = sale.currency.toUpper();
        // A sale already in the target currency keeps its exact amount, free of rounding from the
        // division.
        if (code != to) {
            const auto rate = rateOf(code);
            if (!rate)
                return std::nullopt;
            // Goes through dollars: with EUR at 0.8 and GBP at 0.6, 40 EUR is 50 dollars, then 30
            // GBP.
            s.amount = sale.amount / *rate * *targetRate;
        }
        s.currency = to;
        out.append(s);
    }
    return out;
}

std::optional<QString> changeText(std::optional<double> percent)
{
    if (!percent || !std::isfinite(*percent))
        return std::nullopt;
    const double rounded = std::round(*percent);
    // Checked before the cast, since converting a double beyond the range of qint64 is undefined.
    if (std::fabs(rounded) > 1e15)
        return std::nullopt;
    const qint64 whole = qint64(rounded);
    // Tested after rounding, so -0.4 becomes 0 and reads "+0%".
    if (whole < 0)
        return QString(QChar(0x2212)) + QString::number(-whole) + '%';
    return '+' + QString::number(whole) + '%';
}

QStringList currencyChoices(const QList<Sale>& sales, const QMap<QString, double>& rates, const QString& display)
{
    QStringList list { "USD", "EUR", "GBP", "INR", "CAD", "AUD", "JPY" };
    QSet<QString> codes;
    for (const Sale& sale : sales)
        codes.insert(sale.currency.toUpper());
    QStringList extra;
    for (const QString& code : codes) {
        if (!list.contains(code) && rates.contains(code))
            extra << code;
    }
    // Sorted, so the menu reads the same each time.
    std::sort(extra.begin(), extra.end());
    list += extra;
    // The dollar alone does not make a loaded table.
    const bool loaded = std::any_of(rates.keyBegin(), rates.keyEnd(), [](const QString& c) { return c != "USD"; });
    QStringList out;
    for (const QString& code : list) {
        // The display currency stays on offer without a rate of its own, but only if it is already
        // in list and some other rate is loaded.
        if (code == "USD" || (loaded && (rates.contains(code) || code == display)))
            out << code;
    }
    return out;
}

QList<int> axisPositions(int count)
{
    QList<int> out;
    const int last = std::max(count - 1, 0);
    // For 7 buckets last is 6, giving 0, 1.5, 3, 4.5 and 6, rounded to 0, 2, 3, 5 and 6. Small
    // counts repeat positions.
    for (double fraction : { 0.0, 0.25, 0.5, 0.75, 1.0 })
        out << int(std::round(fraction * last));
    return out;
}

QList<QRectF> barRects(const QList<double>& values, double width, double height)
{
    const qsizetype n = values.size();
    double top = 0;
    for (double v : values)
        top = std::max(top, v);
    top = std::max(top, 0.0001);
    // The gap is at least 2, so 30 bars take 238 or more even when width is smaller. A single bar
    // has no gap, which avoids dividing by zero.
    const double spacing = n >= 2 ? std::max((width - kBarWidth * double(n)) / double(n - 1), 2.0) : 0.0;
    QList<QRectF> out;
    for (qsizetype i = 0; i < n; ++i) {
        const double v = values[i];
        // Any positive value gets at least 3 of height, so a small sale stays visible beside a
        // large one.
        const double h = v > 0 ? std::max(v / top * height, 3.0) : 0.0;
        out << QRectF(double(i) * (kBarWidth + spacing), height - h, kBarWidth, h);
    }
    return out;
}

} // namespace SalesLogic
