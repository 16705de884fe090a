/*
 * Turns a store's page into sales by reading each row's fields with strict type checks. parse()
 * finds the list of rows, skips those that do not count as paid, and hands the id, net amount,
 * currency and date of the others to one lambda that checks, filters and appends them. A single
 * unreadable sale spoils the whole page, which callers must not confuse with an empty list.
 * date(), decimal() and major() hold the rules for text dates, text amounts and minor units, and
 * dodoSettlement() applies the last of these to a single payment.
 */
#include "business/RevenueParser.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>
#include <QTimeZone>
#include <cmath>

namespace RevenueParser {

namespace {

// Strings only: a number or null under the key gives none instead of being converted, which lets
// callers fall back with value_or.
std::optional<QString> text(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

std::optional<double> number(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    return v.isDouble() ? std::optional(v.toDouble()) : std::nullopt;
}

// Only a JSON true counts; a missing key, the text "true" and the number 1 are all false.
bool flag(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    return v.isBool() && v.toBool();
}

// The rows only when the value is an array of objects throughout; none otherwise.
std::optional<QList<QJsonObject>> rows(const QJsonObject& reply, const QString& key)
{
    const QJsonValue v = reply.value(key);
    if (!v.isArray())
        return std::nullopt;
    QList<QJsonObject> out;
    for (const QJsonValue& row : v.toArray()) {
        if (!row.isObject())
            return std::nullopt;
        out.append(row.toObject());
    }
    return out;
}

// Reads exactly `count` ASCII digits at pos.
bool digits(const QString& s, int pos, int count, int* out)
{
    // The length is checked before any character is read. On failure out is left untouched, so
    // callers may use it only after a true result.
    if (pos + count > s.size())
        return false;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s.at(pos + i);
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    *out = value;
    return true;
}

// Past the end this gives a null character, which equals no separator, so date() can test
// positions without checking the length first.
QChar charAt(const QString& s, int i)
{
    return i < s.size() ? s.at(i) : QChar();
}

std::optional<QDateTime> saleDate(const QJsonObject& o, const QString& key)
{
    return date(text(o, key));
}

// Where a provider's page holds its rows.
QString listKey(RevenueProvider provider)
{
    switch (provider) {
    case RevenueProvider::Polar:
    case RevenueProvider::Dodo:
        return QStringLiteral("items");
    case RevenueProvider::Gumroad:
        return QStringLiteral("sales");
    case RevenueProvider::Shopify:
        return QStringLiteral("orders");
    case RevenueProvider::Stripe:
    case RevenueProvider::Lemon:
    case RevenueProvider::Paddle:
        break;
    }
    return QStringLiteral("data");
}

Sale make(QString id, double amount, QString currency, QDateTime date)
{
    return Sale { std::move(id), amount, std::move(currency), std::move(date) };
}

} // namespace

std::optional<double> decimal(const QString& s)
{
    int i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    int intDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        ++i;
        ++intDigits;
    }
    int fracDigits = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
            ++fracDigits;
        }
    }
    // At least one digit on either side of the point is enough, so ".5" and "5." pass this check,
    // while "", "-" and "." do not. Text left after the number, as in "12 USD", is refused too.
    if (i != s.size() || intDigits + fracDigits == 0)
        return std::nullopt;
    bool ok = false;
    const double v = s.toDouble(&ok);
    // A very long run of digits has the right shape but can exceed what a double holds; that gives
    // none as well.
    return ok && std::isfinite(v) ? std::optional(v) : std::nullopt;
}

std::optional<QDateTime> date(const std::optional<QString>& maybe)
{
    if (!maybe)
        return std::nullopt;
    const QString& s = *maybe;
    int y, mo, d, h, mi, se;
    // Each field sits at a fixed position, and the chain stops at the first mismatch. The six
    // numbers are therefore read further down only when all of them have been set.
    if (!digits(s, 0, 4, &y) || charAt(s, 4) != '-' || !digits(s, 5, 2, &mo) || charAt(s, 7) != '-'
        || !digits(s, 8, 2, &d) || charAt(s, 10) != 'T' || !digits(s, 11, 2, &h) || charAt(s, 13) != ':'
        || !digits(s, 14, 2, &mi) || charAt(s, 16) != ':' || !digits(s, 17, 2, &se))
        return std::nullopt;
    int pos = 19;
    int ms = 0;
    if (charAt(s, pos) == '.') {
        ++pos;
        int count = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            // Milliseconds only: further digits are cut, not rounded.
            if (count < 3)
                ms = ms * 10 + (s[pos].unicode() - '0');
            ++count;
            ++pos;
        }
        if (count == 0)
            return std::nullopt;
        // A short fraction is padded to milliseconds: ".5" is read as 5 and becomes 500, ".25"
        // becomes 250. With three or more digits the loop does nothing.
        for (int k = count; k < 3; ++k)
            ms *= 10;
    }
    int offsetSeconds = 0;
    if (charAt(s, pos) == 'Z') {
        ++pos;
    } else if (charAt(s, pos) == '+' || charAt(s, pos) == '-') {
        const int sign = s[pos] == '-' ? -1 : 1;
        int oh, om;
        if (!digits(s, pos + 1, 2, &oh) || charAt(s, pos + 3) != ':' || !digits(s, pos + 4, 2, &om) || oh > 23 || om > 59)
            return std::nullopt;
        // "+05:30" gives 5 * 3600 + 30 * 60 = 19800 seconds, and "-05:30" the same below zero.
        offsetSeconds = sign * (oh * 3600 + om * 60);
        pos += 6;
    } else {
        return std::nullopt;
    }
    // Anything after the zone makes the text invalid, so "2024-05-01T10:00:00Zx" gives none.
    if (pos != s.size())
        return std::nullopt;
    // digits() checks characters, not ranges, so month 13, 30 February and hour 24 are caught
    // here. A leap second written as 60 is refused too.
    const QDate day(y, mo, d);
    if (!day.isValid() || h > 23 || mi > 59 || se > 59)
        return std::nullopt;
    const QDateTime local(day, QTime(h, mi, se, ms), QTimeZone::utc());
    // The written clock time is first held as if it were UTC, then the offset is taken off:
    // 10:00:00+02:00 becomes 08:00:00 UTC.
    return local.addSecs(-offsetSeconds);
}

// The code is matched in upper case, so "jpy" and "JPY" behave alike. An amount of 1999 becomes
// 19.99 in USD, 1999 in JPY and 1.999 in KWD. A code in neither set, even an unknown or empty one,
// is divided by 100.
double major(double amount, const QString& currency)
{
    static const QSet<QString> zero { "BIF", "CLP", "DJF", "GNF", "JPY", "KMF", "KRW", "MGA", "PYG", "RWF", "UGX",
        "VND", "VUV", "XAF", "XOF", "XPF" };
    static const QSet<QString> three { "BHD", "IQD", "JOD", "KWD", "LYD", "OMR", "TND" };
    const QString code = currency.toUpper();
    if (zero.contains(code))
        return amount;
    if (three.contains(code))
        return amount / 1000;
    return amount / 100;
}

// Both fields are needed, since an amount cannot be scaled without its currency. A payment lacking
// either gives none, and the caller then keeps the figures it already had.
std::optional<Settlement> dodoSettlement(const QJsonObject& payment)
{
    const auto currency = text(payment, "settlement_currency");
    const auto amount = number(payment, "settlement_amount");
    if (!currency || currency->isEmpty() || !amount)
        return std::nullopt;
    return Settlement { major(*amount, *currency), currency->toUpper() };
}

std::optional<QList<Sale>> parse(const QJsonObject& reply, RevenueProvider provider, const QDateTime& since)
{
    const auto all = rows(reply, listKey(provider));
    if (!all)
        return std::nullopt;
    QList<Sale> out;
    // A row that counts as a sale must say which sale, when and how much; without that the page
    // did not read, and counting it as nothing would understate the day.
    bool unreadable = false;
    auto take = [&](const std::optional<QString>& id, const std::optional<double>& amount, const QString& currency,
                    const std::optional<QDateTime>& date, bool fromSince = true) {
        // Completeness is tested before the date filter, so a row without an amount fails the page
        // even if it is older than since. The filter itself is inclusive: a sale at exactly since
        // is kept.
        if (!id || !amount || !std::isfinite(*amount) || !date)
            unreadable = true;
        else if (!fromSince || *date >= since)
            out.append(make(*id, *amount, currency, *date));
    };
    // Minor units less what was refunded, in major units.
    auto net = [](const std::optional<double>& amount, double refunded, const QString& currency) {
        // A missing amount stays missing instead of becoming zero, so take() can still mark the
        // row as unreadable. The refund is taken off before scaling: 5000 less 1000 in USD gives
        // 40.
        return amount ? std::optional(major(*amount - refunded, currency)) : std::nullopt;
    };
    for (const QJsonObject& row : *all) {
        switch (provider) {
        case RevenueProvider::Stripe: {
            // A break in these cases leaves only the switch: the row is skipped and the loop goes
            // on. A row without a status passes this test, because an absent text does not equal
            // "failed".
            if (!flag(row, "paid") || text(row, "status") == QStringLiteral("failed"))
                break;
            const QString currency = text(row, "currency").value_or("usd");
            // created is in seconds, possibly with a fraction, so 1700000000 becomes 1700000000000
            // ms. The bound keeps the product at or below 1e17, well inside qint64; a value beyond
            // it leaves no date and so fails the page.
            const auto created = number(row, "created");
            const auto date = created && std::abs(*created) < 1e14
                ? std::optional(QDateTime::fromMSecsSinceEpoch(qint64(std::floor(*created * 1000)), QTimeZone::utc()))
                : std::nullopt;
            // The request already asks for charges from since on.
            take(text(row, "id"), net(number(row, "amount"), number(row, "amount_refunded").value_or(0), currency),
                currency, date, false);
            break;
        }
        case RevenueProvider::Polar: {
            if (!flag(row, "paid"))
                break;
            const QString currency = text(row, "currency").value_or("usd");
            // net_amount is preferred, and total_amount is used only when the former is not a
            // number. A net_amount of 0 is still a number and is kept.
            const auto gross = number(row, "net_amount") ? number(row, "net_amount") : number(row, "total_amount");
            take(text(row, "id"), net(gross, number(row, "refunded_amount").value_or(0), currency), currency,
                saleDate(row, "created_at"));
            break;
        }
        case RevenueProvider::Dodo: {
            if (text(row, "status") != QStringLiteral("succeeded"))
                break;
            const QString currency = text(row, "currency").value_or("usd");
            // No refund is taken off here. RevenueService later replaces this amount and currency
            // with the payment's settlement where it has one.
            take(text(row, "payment_id"), net(number(row, "total_amount"), 0, currency), currency,
                saleDate(row, "created_at"));
            break;
        }
        case RevenueProvider::Lemon: {
            const QJsonObject a = row.value("attributes").toObject();
            const auto status = text(a, "status");
            // A partly refunded order still counts as a sale; its refunded_amount is taken off
            // below.
            if (status != QStringLiteral("paid") && status != QStringLiteral("partial_refund"))
                break;
            const QString currency = text(a, "currency").value_or("usd");
            take(text(row, "id"), net(number(a, "total"), number(a, "refunded_amount").value_or(0), currency), currency,
                saleDate(a, "created_at"));
            break;
        }
        case RevenueProvider::Gumroad: {
            if (flag(row, "refunded") || flag(row, "chargedback"))
                break;
            const QString currency = text(row, "currency").value_or("usd");
            take(text(row, "id"), net(number(row, "price"), 0, currency), currency, saleDate(row, "created_at"));
            break;
        }
        case RevenueProvider::Paddle: {
            static const QSet<QString> paid { "completed", "paid", "billed" };
            const auto status = text(row, "status");
            if (!status || !paid.contains(*status))
                break;
            const QString currency = text(row, "currency_code").value_or("USD");
            // created_at is used only when billed_at is not text. A billed_at that is text but no
            // valid date leaves no date and fails the page, instead of quietly falling back.
            const auto billed = text(row, "billed_at") ? saleDate(row, "billed_at") : saleDate(row, "created_at");
            // The total comes as text but in minor units: "1999" is read as 1999 by decimal() and
            // becomes 19.99 in USD through net().
            const auto total = text(row.value("details").toObject().value("totals").toObject(), "total");
            take(text(row, "id"), net(total ? decimal(*total) : std::nullopt, 0, currency), currency, billed);
            break;
        }
        case RevenueProvider::Shopify: {
            const QJsonValue cancelled = row.value("cancelled_at");
            const auto status = text(row, "financial_status");
            // Only a missing or null cancelled_at means the order stands; any other value,
            // whatever its type, skips it.
            if (!(cancelled.isUndefined() || cancelled.isNull())
                || (status != QStringLiteral("paid") && status != QStringLiteral("partially_refunded")))
                break;
            // Ids beyond 64 bits are not produced by the store.
            const auto id = number(row, "id");
            // The id comes as a JSON number, and formatting the double directly would write a
            // large one with an exponent and lost digits, making different orders look alike.
            // Going through qint64 writes plain digits, and the bound keeps that cast within
            // range.
            const auto shown = id && std::fabs(*id) < 9.2e18 ? std::optional(QString::number(qint64(std::trunc(*id))))
                                                            : std::nullopt;
            // Shopify writes major units.
            const auto price = text(row, "current_total_price") ? text(row, "current_total_price") : text(row, "total_price");
            take(shown, price ? decimal(*price) : std::nullopt, text(row, "currency").value_or("USD"),
                saleDate(row, "created_at"));
            break;
        }
        }
    }
    // The loop runs to its end before this is looked at, and the sales already collected are given
    // up with the page.
    if (unreadable)
        return std::nullopt;
    return out;
}

} // namespace RevenueParser
