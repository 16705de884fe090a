/*
 * Table-driven checks of the StockLogic functions, run without a network or a service. Text goes
 * in as literals: json() turns a reply body into the object the parsers take, and quote() builds
 * the value the two text functions format. Expected results are compared whole, so a field that
 * changes unnoticed fails the case. A refused input is expected as an empty optional, which is
 * kept apart from an empty but valid result.
 */
#include "widgets/StockLogic.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using StockLogic::Match;

namespace {

// Text that does not parse gives an empty object instead of an error. A typing slip in a literal
// would therefore let a case that expects a refusal pass for the wrong reason.
QJsonObject json(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// Symbol and name are fillers, since the price and change texts depend on the two prices and the
// currency.
StockQuote quote(double price, double previousClose, const QString& currency = "USD")
{
    return { "X", "X", price, previousClose, currency, {}, "" };
}

} // namespace

TEST(StockLogicTest, Normalize)
{
    // Outer white space is trimmed and letters go to upper case, but a space inside refuses the
    // text instead of being squeezed out. Twelve characters are the longest accepted, as the pair
    // ending in L and M shows. Letters beyond ASCII and a slash are refused too.
    const std::pair<QString, std::optional<QString>> cases[] = {
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "aapl\n", "AAPL" },
        { "  brk.b ", "BRK.B" },
        { "eurusd=x", "EURUSD=X" },
        { "^gspc", "^GSPC" },
        { "BTC-USD", "BTC-USD" },
        { "ABCDEFGHIJKL", "ABCDEFGHIJKL" },
        { "ABCDEFGHIJKLM", std::nullopt },
        { "AA PL", std::nullopt },
        { "Apple Inc", std::nullopt },
        { QStringLiteral("€UR"), std::nullopt },
        { QStringLiteral("Nestlé"), std::nullopt },
        { "A/B", std::nullopt },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(StockLogic::normalize(in), out) << in.toStdString();
}

TEST(StockLogicTest, CleanName)
{
    // A single letter after a wide gap is cut off together with the gap. Two or four letters after
    // a gap stay, and so does the gap itself, so the rule must not be widened to any short tail.
    const std::pair<QString, QString> cases[] = {
        { "ISHARES CORE S&P 500      A", "ISHARES CORE S&P 500" },
        { "Apple Inc.", "Apple Inc." },
        { "  Fund\t", "Fund" },
        { "Fund   ABCD", "Fund   ABCD" },
        { "Fund   ", "Fund" },
        { "Fund  AB", "Fund  AB" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(StockLogic::cleanName(in), out) << in.toStdString();
}

TEST(StockLogicTest, ParseChartReplies)
{
    // Both spellings of two fields are present to fix which one wins: chartPreviousClose (185.1)
    // over previousClose (1), and fullExchangeName over exchangeName. In the closes, null and the
    // string "3" are skipped, which leaves 1 and 2.
    const QByteArray full = R"({"chart":{"result":[{"meta":{"symbol":"AAPL","regularMarketPrice":187.42,
        "chartPreviousClose":185.1,"previousClose":1,"shortName":"Apple Inc.","currency":"USD",
        "fullExchangeName":"NasdaqGS","exchangeName":"NMS"},
        "indicators":{"quote":[{"close":[1,null,2,null,"3"]}]}}]}})";
    const auto q = StockLogic::parse(json(full));
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(*q, (StockQuote { "AAPL", "Apple Inc.", 187.42, 185.1, "USD", { 1, 2 }, "NasdaqGS" }));

    // The fallbacks: previousClose and exchangeName step in, a missing currency becomes USD,
    // missing indicators give no closes, and the name is cleaned as in CleanName.
    const auto bare = StockLogic::parse(json(R"({"chart":{"result":[{"meta":{"symbol":"X.L","regularMarketPrice":5,
        "previousClose":4,"shortName":"Fund      A","exchangeName":"LSE"}}]}})"));
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(*bare, (StockQuote { "X.L", "Fund", 5, 4, "USD", {}, "LSE" }));

    // Symbol and price are enough. The name falls back to the symbol and the previous close to the
    // price, 7 against 7, so the change reads as zero.
    const auto minimal = StockLogic::parse(json(R"({"chart":{"result":[{"meta":{"symbol":"ZZ","regularMarketPrice":7}}]}})"));
    ASSERT_TRUE(minimal.has_value());
    EXPECT_EQ(*minimal, (StockQuote { "ZZ", "ZZ", 7, 7, "USD", {}, "" }));
    EXPECT_EQ(StockLogic::changeText(*minimal), "+0.00%");

    // A reply without a symbol or without a numeric price is refused. The price "5" in quotes is
    // not converted.
    for (const char* body : {
             R"({"chart":{"result":[]}})",
             R"({"chart":{"result":null,"error":{"code":"Not Found"}}})",
             R"({"chart":{"result":[{"meta":{"symbol":"X"}}]}})",
             R"({"chart":{"result":[{"meta":{"symbol":"X","regularMarketPrice":"5"}}]}})",
             R"({"chart":{"result":[{"meta":{"regularMarketPrice":5}}]}})",
             R"({"chart":{"result":[{}]}})",
             R"({"finance":{"error":"busy"}})",
         }) {
        EXPECT_FALSE(StockLogic::parse(json(body)).has_value()) << body;
    }
}

TEST(StockLogicTest, ParseSearchReplies)
{
    // Three of the eight entries survive. Dropped are the news item, the one without a type, the
    // one without a symbol, the symbol that cannot be normalised and the plain string. For the
    // kept ones longname and exchange stand in for shortname and exchDisp, and a missing name
    // becomes the symbol.
    const QByteArray body = R"({"quotes":[
        {"symbol":"AAPL","quoteType":"EQUITY","shortname":"Apple Inc.","exchDisp":"NASDAQ"},
        {"symbol":"AAPL.NEWS","quoteType":"NEWS","shortname":"news"},
        {"symbol":"APLE","shortname":"no type"},
        {"symbol":"AA PL","quoteType":"EQUITY"},
        {"symbol":"brk-b","quoteType":"EQUITY","longname":"Berkshire Hathaway Inc.   B","exchange":"NYQ"},
        {"symbol":"^GSPC","quoteType":"INDEX"},
        {"quoteType":"ETF","shortname":"no symbol"},
        " not an object "
    ]})";
    const QList<Match> expected {
        { "AAPL", "Apple Inc.", "NASDAQ" },
        { "BRK-B", "Berkshire Hathaway Inc.", "NYQ" },
        { "^GSPC", "^GSPC", "" },
    };
    EXPECT_EQ(StockLogic::parseSearch(json(body)), expected);
    // Nothing found is an empty list; a reply without the list is no answer at all.
    EXPECT_EQ(StockLogic::parseSearch(json(R"({"count":0,"quotes":[]})")), QList<Match>());
    EXPECT_EQ(StockLogic::parseSearch(json(R"({"count":0})")), std::nullopt);
    EXPECT_EQ(StockLogic::parseSearch(json(R"({"quotes":{}})")), std::nullopt);
}

TEST(StockLogicTest, Pick)
{
    const QList<Match> results { { "AAPL", "Apple", "" }, { "APLE", "Apple Hospitality", "" } };
    struct Case {
        const char* typed;
        QList<Match> matches;
        std::optional<QString> expected;
    };
    // An exact symbol among the matches wins even when it is not first: "aple" takes the second
    // one. Otherwise the first match is taken, and with no matches the typed text itself if it
    // normalises, as "msft" does and "apple inc" does not.
    const Case cases[] = {
        { "msft", {}, "MSFT" },
        { "apple", results, "AAPL" },
        { "aple", results, "APLE" },
        { "apple inc", {}, std::nullopt },
        { "apple inc", results, "AAPL" },
        { "", {}, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(StockLogic::pick(c.typed, c.matches), c.expected) << c.typed;
}

TEST(StockLogicTest, PriceAndChangeTexts)
{
    // Values below 1 get four decimals, those from 1000 up none, the rest two. The limit is tested
    // before rounding, so 999.999 still prints as $1000.00. Subunits are divided by 100 first:
    // 12345 GBp becomes 123.45 and then gets two decimals.
    const std::pair<StockQuote, QString> prices[] = {
        { quote(187.42, 0), "$187.42" },
        { quote(0.5, 0), "$0.5000" },
        { quote(1000, 0), "$1000" },
        { quote(999.999, 0), "$1000.00" },
        { quote(999.5, 0, "EUR"), QStringLiteral("€999.50") },
        { quote(1234, 0, "EUR"), QStringLiteral("€1234") },
        { quote(12345, 0, "GBp"), QStringLiteral("£123.45") },
        { quote(18850, 0, "GBX"), QStringLiteral("£188.50") },
        { quote(250, 0, "ILA"), QStringLiteral("₪2.50") },
        { quote(0.9512, 0, "CHF"), "CHF 0.9512" },
        { quote(45.1, 0, "SEK"), "kr 45.10" },
        { quote(100, 0, "XYZ"), "XYZ 100.00" },
        { quote(-5, 0), "$-5.0000" },
    };
    for (const auto& [q, text] : prices)
        EXPECT_EQ(StockLogic::priceText(q), text) << q.price << " " << q.currency.toStdString();

    // The sign follows the price difference and the minus is U+2212, not a hyphen. A previous
    // close of zero gives 0.00 instead of a division by zero, yet -5 against 0 keeps its minus.
    const std::pair<StockQuote, QString> changes[] = {
        { quote(101.25, 100), "+1.25%" },
        { quote(95, 100), QStringLiteral("\u22125.00%") },
        { quote(99.6, 100), QStringLiteral("\u22120.40%") },
        { quote(100, 100), "+0.00%" },
        { quote(5, 0), "+0.00%" },
        { quote(-5, 0), QStringLiteral("\u22120.00%") },
        // Pence against pence: the subunit does not change the percentage.
        { quote(18850, 18000, "GBp"), "+4.72%" },
    };
    for (const auto& [q, text] : changes)
        EXPECT_EQ(StockLogic::changeText(q), text) << q.price << " " << q.previousClose;
}

TEST(StockLogicTest, RequestUrls)
{
    const QUrl base("https://query1.finance.yahoo.com");
    // Compared in encoded form, because the readable form of a QUrl may undo escapes. The last
    // case shows that slash, question mark, hash and percent sign are all escaped, so a ticker
    // cannot leave its path segment.
    const std::pair<QString, QByteArray> charts[] = {
        { "AAPL", "https://query1.finance.yahoo.com/v8/finance/chart/AAPL?range=1d&interval=15m" },
        { "^GSPC", "https://query1.finance.yahoo.com/v8/finance/chart/%5EGSPC?range=1d&interval=15m" },
        { "EURUSD=X", "https://query1.finance.yahoo.com/v8/finance/chart/EURUSD=X?range=1d&interval=15m" },
        { "../a/b?c#d%e", "https://query1.finance.yahoo.com/v8/finance/chart/..%2Fa%2Fb%3Fc%23d%25e?range=1d&interval=15m" },
    };
    for (const auto& [ticker, expected] : charts) {
        const auto url = StockLogic::chartURL(base, ticker);
        ASSERT_TRUE(url.has_value()) << ticker.toStdString();
        EXPECT_EQ(url->toEncoded(), expected);
    }
    // Dots are not changed by escaping, so a bare ".." would still mean the parent folder. It gets
    // no URL at all.
    EXPECT_FALSE(StockLogic::chartURL(base, "..").has_value());
    // An unescaped ampersand would end the q parameter, and a plus is often read as a space.
    const auto search = StockLogic::searchURL(base, "S&P 500+");
    ASSERT_TRUE(search.has_value());
    EXPECT_EQ(search->toEncoded(),
        "https://query1.finance.yahoo.com/v1/finance/search?q=S%26P%20500%2B&quotesCount=8&newsCount=0&listsCount=0");
}
