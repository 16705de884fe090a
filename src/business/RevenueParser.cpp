#include "business/RevenueParser.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>
#include <QTimeZone>
#include <cmath>

namespace RevenueParser {

namespace {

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

bool flag(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    return v.isBool() && v.toBool();
}

// The rows only when the value is an array of objects throughout.
QList<QJsonObject> rows(const QJsonObject& reply, const QString& key)
{
    const QJsonValue v = reply.value(key);
    if (!v.isArray())
        return {};
    QList<QJsonObject> out;
    for (const QJsonValue& row : v.toArray()) {
        if (!row.isObject())
            return {};
        out.append(row.toObject());
    }
    return out;
}

// Reads exactly `count` ASCII digits at pos.
bool digits(const QString& s, int pos, int count, int* out)
{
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

QChar charAt(const QString& s, int i)
{
    return i < s.size() ? s.at(i) : QChar();
}

std::optional<QDateTime> saleDate(const QJsonObject& o, const QString& key)
{
    return date(text(o, key));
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
    if (i != s.size() || intDigits + fracDigits == 0)
        return std::nullopt;
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional(v) : std::nullopt;
}

std::optional<QDateTime> date(const std::optional<QString>& maybe)
{
    if (!maybe)
        return std::nullopt;
    const QString& s = *maybe;
    int y, mo, d, h, mi, se;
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
        offsetSeconds = sign * (oh * 3600 + om * 60);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != s.size())
        return std::nullopt;
    const QDate day(y, mo, d);
    if (!day.isValid() || h > 23 || mi > 59 || se > 59)
        return std::nullopt;
    const QDateTime local(day, QTime(h, mi, se, ms), QTimeZone::utc());
    return local.addSecs(-offsetSeconds);
}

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

std::optional<Settlement> dodoSettlement(const QJsonObject& payment)
{
    const auto currency = text(payment, "settlement_currency");
    const auto amount = number(payment, "settlement_amount");
    if (!currency || currency->isEmpty() || !amount)
        return std::nullopt;
    return Settlement { major(*amount, *currency), currency->toUpper() };
}

QList<Sale> parse(const QJsonObject& reply, RevenueProvider provider, const QDateTime& since)
{
    QList<Sale> out;
    auto recent = [&](const std::optional<QDateTime>& d) { return d && *d >= since; };
    switch (provider) {
    case RevenueProvider::Stripe:
        for (const QJsonObject& row : rows(reply, "data")) {
            const auto status = text(row, "status");
            const auto amount = number(row, "amount");
            const auto created = number(row, "created");
            const auto id = text(row, "id");
            if (!flag(row, "paid") || status == QStringLiteral("failed") || !amount || !created || !id)
                continue;
            const QString currency = text(row, "currency").value_or("usd");
            const double refunded = number(row, "amount_refunded").value_or(0);
            out.append(make(*id, major(*amount - refunded, currency), currency,
                QDateTime::fromMSecsSinceEpoch(qint64(std::floor(*created * 1000)), QTimeZone::utc())));
        }
        break;
    case RevenueProvider::Polar:
        for (const QJsonObject& row : rows(reply, "items")) {
            const auto created = saleDate(row, "created_at");
            const auto id = text(row, "id");
            if (!flag(row, "paid") || !recent(created) || !id)
                continue;
            const QString currency = text(row, "currency").value_or("usd");
            const double gross = number(row, "net_amount").value_or(number(row, "total_amount").value_or(0));
            out.append(make(*id, major(gross - number(row, "refunded_amount").value_or(0), currency), currency, *created));
        }
        break;
    case RevenueProvider::Dodo:
        for (const QJsonObject& row : rows(reply, "items")) {
            const auto created = saleDate(row, "created_at");
            const auto id = text(row, "payment_id");
            if (!recent(created) || text(row, "status") != QStringLiteral("succeeded") || !id)
                continue;
            const QString currency = text(row, "currency").value_or("usd");
            out.append(make(*id, major(number(row, "total_amount").value_or(0), currency), currency, *created));
        }
        break;
    case RevenueProvider::Lemon:
        for (const QJsonObject& row : rows(reply, "data")) {
            const QJsonValue attributesValue = row.value("attributes");
            const auto id = text(row, "id");
            if (!attributesValue.isObject() || !id)
                continue;
            const QJsonObject a = attributesValue.toObject();
            const auto status = text(a, "status");
            const auto created = saleDate(a, "created_at");
            if ((status != QStringLiteral("paid") && status != QStringLiteral("partial_refund")) || !recent(created))
                continue;
            const QString currency = text(a, "currency").value_or("usd");
            const double net = number(a, "total").value_or(0) - number(a, "refunded_amount").value_or(0);
            out.append(make(*id, major(net, currency), currency, *created));
        }
        break;
    case RevenueProvider::Gumroad:
        for (const QJsonObject& row : rows(reply, "sales")) {
            const auto created = saleDate(row, "created_at");
            const auto id = text(row, "id");
            if (flag(row, "refunded") || flag(row, "chargedback") || !recent(created) || !id)
                continue;
            const QString currency = text(row, "currency").value_or("usd");
            out.append(make(*id, major(number(row, "price").value_or(0), currency), currency, *created));
        }
        break;
    case RevenueProvider::Paddle:
        for (const QJsonObject& row : rows(reply, "data")) {
            static const QSet<QString> paid { "completed", "paid", "billed" };
            const auto status = text(row, "status");
            auto billed = saleDate(row, "billed_at");
            if (!text(row, "billed_at"))
                billed = saleDate(row, "created_at");
            const auto id = text(row, "id");
            const QJsonObject totals = row.value("details").toObject().value("totals").toObject();
            const auto total = text(totals, "total");
            const auto value = total ? decimal(*total) : std::nullopt;
            if (!status || !paid.contains(*status) || !recent(billed) || !value || !id)
                continue;
            const QString currency = text(row, "currency_code").value_or("USD");
            out.append(make(*id, major(*value, currency), currency, *billed));
        }
        break;
    case RevenueProvider::Shopify:
        for (const QJsonObject& row : rows(reply, "orders")) {
            const auto id = number(row, "id");
            const QJsonValue cancelled = row.value("cancelled_at");
            const auto status = text(row, "financial_status");
            const auto created = saleDate(row, "created_at");
            // Ids beyond 64 bits are not produced by the store; such a row is skipped.
            if (!id || std::fabs(*id) >= 9.2e18 || !(cancelled.isUndefined() || cancelled.isNull())
                || (status != QStringLiteral("paid") && status != QStringLiteral("partially_refunded")) || !recent(created))
                continue;
            const QString price = text(row, "current_total_price").value_or(text(row, "total_price").value_or("0"));
            out.append(make(QString::number(qint64(std::trunc(*id))), decimal(price).value_or(0),
                text(row, "currency").value_or("USD"), *created));
        }
        break;
    }
    return out;
}

} // namespace RevenueParser
