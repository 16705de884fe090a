#include "widgets/StockLogic.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <utility>

namespace {

struct Subunit {
    QString code;
    double divisor;
};

const QHash<QString, Subunit>& subunits()
{
    static const QHash<QString, Subunit> table {
        { "ZAc", { "ZAR", 100 } },
        { "ZAC", { "ZAR", 100 } },
        { "GBp", { "GBP", 100 } },
        { "GBX", { "GBP", 100 } },
        { "ILA", { "ILS", 100 } },
    };
    return table;
}

const QHash<QString, QString>& signs()
{
    static const QHash<QString, QString> table {
        { "USD", "$" },
        { "EUR", QStringLiteral("€") },
        { "GBP", QStringLiteral("£") },
        { "ZAR", "R" },
        { "JPY", QStringLiteral("¥") },
        { "INR", QStringLiteral("₹") },
        { "CNY", QStringLiteral("¥") },
        { "KRW", QStringLiteral("₩") },
        { "CHF", "CHF " },
        { "CAD", "C$" },
        { "AUD", "A$" },
        { "HKD", "HK$" },
        { "SGD", "S$" },
        { "BRL", "R$" },
        { "ILS", QStringLiteral("₪") },
        { "SEK", "kr " },
        { "NOK", "kr " },
        { "DKK", "kr " },
    };
    return table;
}

const QSet<QString>& acceptedTypes()
{
    static const QSet<QString> types { "EQUITY", "ETF", "INDEX", "MUTUALFUND", "CRYPTOCURRENCY", "FUTURE", "CURRENCY" };
    return types;
}

bool isTickerChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'^' || c == u'=';
}

QString trimBlanks(const QString& s)
{
    qsizetype start = 0;
    qsizetype end = s.size();
    while (start < end && (s[start] == u' ' || s[start] == u'\t'))
        ++start;
    while (end > start && (s[end - 1] == u' ' || s[end - 1] == u'\t'))
        --end;
    return s.mid(start, end - start);
}

std::optional<QString> string(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

std::optional<double> number(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isDouble())
        return v.toDouble();
    return std::nullopt;
}

QUrl withPath(const QUrl& base, const QByteArray& encodedPathAndQuery)
{
    return QUrl::fromEncoded(base.toEncoded(QUrl::StripTrailingSlash) + encodedPathAndQuery, QUrl::StrictMode);
}

std::vector<double> closes(const QJsonObject& r)
{
    const QJsonValue quotes = r.value("indicators").toObject().value("quote");
    if (!quotes.isArray() || quotes.toArray().isEmpty())
        return {};
    const QJsonValue close = quotes.toArray().first().toObject().value("close");
    std::vector<double> out;
    for (const QJsonValue& v : close.toArray()) {
        if (v.isDouble())
            out.push_back(v.toDouble());
    }
    return out;
}

} // namespace

namespace StockLogic {

const QStringList& defaultSymbols()
{
    static const QStringList list { "AAPL", "MSFT", "NVDA", "BTC-USD" };
    return list;
}

std::optional<QString> normalize(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    // Every allowed character is one user-visible character, so counting code units is exact
    // once the alphabet check passed.
    if (t.isEmpty() || t.size() > 12)
        return std::nullopt;
    for (QChar c : t) {
        if (!isTickerChar(c))
            return std::nullopt;
    }
    return t;
}

QString cleanName(const QString& name)
{
    static const QRegularExpression filler(QStringLiteral("\\s{3,}\\S{0,3}$"), QRegularExpression::UseUnicodePropertiesOption);
    QString s = trimBlanks(name);
    const QRegularExpressionMatch m = filler.match(s);
    if (m.hasMatch())
        s.remove(m.capturedStart(), m.capturedLength());
    return trimBlanks(s);
}

std::optional<QUrl> chartURL(const QUrl& base, const QString& ticker)
{
    // Path characters stay; "/", "?", "#" and "%" are escaped with everything else, so the
    // ticker can never leave its segment. "." and ".." would name another folder.
    if (ticker == u"." || ticker == u"..")
        return std::nullopt;
    const QByteArray segment = QUrl::toPercentEncoding(ticker, "!$&'()*+,;=:@");
    const QUrl url = withPath(base, "/v8/finance/chart/" + segment + "?range=1d&interval=15m");
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<StockQuote> parse(const QJsonObject& reply)
{
    const QJsonValue chart = reply.value("chart");
    if (!chart.isObject())
        return std::nullopt;
    const QJsonValue result = chart.toObject().value("result");
    if (!result.isArray() || result.toArray().isEmpty() || !result.toArray().first().isObject())
        return std::nullopt;
    const QJsonObject r = result.toArray().first().toObject();
    const QJsonValue metaValue = r.value("meta");
    if (!metaValue.isObject())
        return std::nullopt;
    const QJsonObject meta = metaValue.toObject();
    const auto symbol = string(meta, "symbol");
    const auto price = number(meta, "regularMarketPrice");
    if (!symbol || !price)
        return std::nullopt;

    StockQuote q;
    q.symbol = *symbol;
    q.price = *price;
    q.previousClose = number(meta, "chartPreviousClose").value_or(number(meta, "previousClose").value_or(*price));
    q.name = cleanName(string(meta, "shortName").value_or(*symbol));
    q.currency = string(meta, "currency").value_or(QStringLiteral("USD"));
    q.exchange = string(meta, "fullExchangeName").value_or(string(meta, "exchangeName").value_or(QString()));
    q.series = closes(r);
    return q;
}

bool unknownTicker(int status, const std::optional<QJsonObject>& reply)
{
    if (status == 404)
        return true;
    if (!reply)
        return false;
    const QJsonValue error = reply->value("chart").toObject().value("error");
    return error.toObject().value("code").toString() == QLatin1String("Not Found");
}

std::optional<QUrl> searchURL(const QUrl& base, const QString& text)
{
    // Everything but the unreserved characters is escaped, so a "+" or "&" typed stays itself.
    const QUrl url = withPath(base,
        "/v1/finance/search?q=" + QUrl::toPercentEncoding(text) + "&quotesCount=8&newsCount=0&listsCount=0");
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QList<Match>> parseSearch(const QJsonObject& reply)
{
    const QJsonValue quotes = reply.value("quotes");
    if (!quotes.isArray())
        return std::nullopt;
    QList<Match> out;
    for (const QJsonValue& v : quotes.toArray()) {
        const QJsonObject o = v.toObject();
        const auto symbol = string(o, "symbol");
        if (!symbol)
            continue;
        const QString upper = symbol->toUpper();
        if (normalize(*symbol) != upper)
            continue;
        if (!acceptedTypes().contains(string(o, "quoteType").value_or(QString())))
            continue;
        const QString name = string(o, "shortname").value_or(string(o, "longname").value_or(*symbol));
        const QString exchange = string(o, "exchDisp").value_or(string(o, "exchange").value_or(QString()));
        out.append({ upper, cleanName(name), exchange });
    }
    return out;
}

std::optional<QString> pick(const QString& typed, const QList<Match>& matches)
{
    const auto t = normalize(typed);
    if (t) {
        for (const Match& m : matches) {
            if (m.symbol == *t)
                return t;
        }
    }
    if (!matches.isEmpty())
        return matches.first().symbol;
    return t;
}

QString priceText(const StockQuote& quote)
{
    QString code = quote.currency;
    double value = quote.price;
    if (const auto it = subunits().constFind(code); it != subunits().constEnd()) {
        code = it->code;
        value /= it->divisor;
    }
    const char* format = value >= 1000 ? "%.0f" : value < 1 ? "%.4f" : "%.2f";
    const QString prefix = signs().value(code, code + u' ');
    return prefix + QString::asprintf(format, value);
}

QString changeText(const StockQuote& quote)
{
    const double d = quote.price - quote.previousClose;
    const QString sign = d >= 0 ? QStringLiteral("+") : QStringLiteral("\u2212");
    const double percent = quote.previousClose > 0 ? std::fabs(d / quote.previousClose * 100) : 0.0;
    return sign + QString::asprintf("%.2f%%", percent);
}

} // namespace StockLogic
