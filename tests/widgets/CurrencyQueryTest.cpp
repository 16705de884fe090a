/*
 * Checks how a typed question becomes a currency query and how that query is answered. The parser
 * turns text into an amount and two codes, or into nothing when the text is not such a question. A
 * query then converts through a table of rates per dollar and words its reply for a given locale.
 * Number reading and formatting are also tested on their own, since the parser and the replies
 * depend on fine rules about separators and rounding.
 */
#include "widgets/CurrencyQuery.h"

#include <gtest/gtest.h>

namespace {

// Returns an optional so that the expected value compares directly with what parse() returns,
// nullopt included.
std::optional<CurrencyQuery> Q(double amount, const char* from, const char* to)
{
    return CurrencyQuery { amount, from, to };
}

// Fixed locales keep the expected separators independent of the machine.
const QLocale kEnglish("en_US");
const QLocale kGerman("de_DE");

} // namespace

TEST(CurrencyQueryTest, Questions)
{
    struct Case {
        QString text;
        std::optional<CurrencyQuery> expected;
    };
    // Several rows differ in one detail to pin a rule. "10.000" is ten thousand for VND but ten
    // for USD, while "1.5 vnd" stays 1.5. A code after the amount wins over the symbol, so "$100
    // cad" is Canadian. The "m" in "5 m eur" means million, but "5 mxn" is five pesos. A missing
    // amount counts as 1, and converting a currency to itself is refused.
    const Case cases[] = {
        { "What is 100 USD in EUR?", Q(100, "USD", "EUR") },
        { "100 usd in usd", std::nullopt },
        { "convert 1,234.56 usd to jpy", Q(1234.56, "USD", "JPY") },
        { "1.234,56 eur to usd", Q(1234.56, "EUR", "USD") },
        { "1.234.567 vnd to usd", Q(1234567, "VND", "USD") },
        { "10.000 vnd to usd", Q(10000, "VND", "USD") },
        { "1.5 vnd to usd", Q(1.5, "VND", "USD") },
        { "10.000 usd to eur", Q(10, "USD", "EUR") },
        { QStringLiteral("\u20ac5,50 in usd"), Q(550, "EUR", "USD") },
        { "1,5 usd to eur", Q(15, "USD", "EUR") },
        { "5k usd to eur", Q(5000, "USD", "EUR") },
        { "$5k in eur", Q(5000, "USD", "EUR") },
        { "5 m eur to usd", Q(5e6, "EUR", "USD") },
        { "2b yen to usd", Q(2e9, "JPY", "USD") },
        { "eur 1.5k to usd", std::nullopt },
        { "eur 20 to usd", Q(20, "EUR", "USD") },
        { "5 mxn to usd", Q(5, "MXN", "USD") },
        { "5 bucks to eur", Q(5, "USD", "EUR") },
        { "yen in dollars", Q(1, "JPY", "USD") },
        { "how many yen in a dollar", std::nullopt },
        { QStringLiteral("100\u20ac to gbp"), Q(100, "EUR", "GBP") },
        { QStringLiteral("100 \u20ac to gbp"), Q(100, "EUR", "GBP") },
        { "abc$ to eur", std::nullopt },
        { "$100 cad to eur", Q(100, "CAD", "EUR") },
        { "$100 xx to eur", std::nullopt },
        { QStringLiteral("\u00a320 \u2192 usd"), Q(20, "GBP", "USD") },
        { "1 btc in usd", Q(1, "BTC", "USD") },
        { "100 abcd to usd", std::nullopt },
        { "5 usd in eur in gbp", std::nullopt },
        { "5 usd in eur to gbp", std::nullopt },
        { "what's 5k yen to dollars?!", Q(5000, "JPY", "USD") },
        { "convert what is 5 usd to eur", std::nullopt },
        { "  \n100 swiss francs to hong kong dollars.\n", Q(100, "CHF", "HKD") },
        { "100 usd", std::nullopt },
        { "usd to eur", Q(1, "USD", "EUR") },
        { "1e3 usd to eur", std::nullopt },
        { "eur 1e3 to usd", Q(1000, "EUR", "USD") },
        { "eur 1e999 to usd", std::nullopt },
        { "inf usd to eur", std::nullopt },
        { "0x10 usd to eur", std::nullopt },
        { ". usd to eur", std::nullopt },
        { "", std::nullopt },
        { "hello there", std::nullopt },
        // A decomposed "đồng" is the same word as the table's composed one.
        { QString::fromUtf8("50000 \xc4\x91o\xcc\x82\xcc\x80ng sang usd"), Q(50000, "VND", "USD") },
        { QString::fromUtf8("200k \xc4\x91 ra usd"), Q(200000, "VND", "USD") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CurrencyQuery::parse(c.text), c.expected);
    }
}

TEST(CurrencyQueryTest, EveryLeadInAndSeparator)
{
    // The empty entry covers a question with no lead-in. Each of the eight lead-ins meets each of
    // the eight separators, which gives 64 questions with the same answer.
    for (const char* leadIn : { "", "what is ", "what's ", "whats ", "how much is ", "how many ", "convert ", "exchange " }) {
        for (const QString& separator : { QString(" in "), QString(" to "), QString(" into "), QString(" -> "),
                 QStringLiteral(" \u2192 "), QString(" = "), QString(" sang "), QString(" ra ") }) {
            const QString text = QString::fromUtf8(leadIn) + "12 gbp" + separator + "eur";
            SCOPED_TRACE(text.toStdString());
            EXPECT_EQ(CurrencyQuery::parse(text), Q(12, "GBP", "EUR"));
        }
    }
}

TEST(CurrencyQueryTest, EverySymbolBeforeAndAfter)
{
    // The other side is always CHF, which is none of these codes, because a query from a currency
    // to itself would give nothing.
    const std::pair<QString, const char*> symbols[] = { { "$", "USD" }, { QStringLiteral("\u20ac"), "EUR" },
        { QStringLiteral("\u00a3"), "GBP" }, { QStringLiteral("\u00a5"), "JPY" }, { QStringLiteral("\u20ab"), "VND" },
        { QStringLiteral("\u20b9"), "INR" }, { QStringLiteral("\u20a9"), "KRW" }, { QStringLiteral("\u0e3f"), "THB" },
        { QStringLiteral("\u20b1"), "PHP" } };
    for (const auto& [symbol, code] : symbols) {
        SCOPED_TRACE(code);
        EXPECT_EQ(CurrencyQuery::parse(symbol + "7 to chf"), Q(7, code, "CHF"));
        EXPECT_EQ(CurrencyQuery::parse("7" + symbol + " to chf"), Q(7, code, "CHF"));
        EXPECT_EQ(CurrencyQuery::parse("7 " + symbol + " to chf"), Q(7, code, "CHF"));
        EXPECT_EQ(CurrencyQuery::parse("7 chf to " + symbol), Q(7, "CHF", code));
        // The target side takes no amount.
        EXPECT_EQ(CurrencyQuery::parse("chf to 7" + symbol), std::nullopt);
    }
}

TEST(CurrencyQueryTest, SixtyCharactersAfterTheLeadIn)
{
    // Spaces before the target word are trimmed from it but count towards the length.
    const auto question = [](int length) { return "what is 1 usd to" + QString(length - 11, ' ') + "eur"; };
    // After "what is ", the text holds "1 usd to" (8 characters), the padding and "eur" (3), hence
    // the 11 taken off. A length of 60 means 49 spaces and still parses; one more space is
    // refused.
    EXPECT_EQ(CurrencyQuery::parse(question(60)), Q(1, "USD", "EUR"));
    EXPECT_EQ(CurrencyQuery::parse(question(61)), std::nullopt);
}

TEST(CurrencyQueryTest, Numbers)
{
    struct Case {
        QString text;
        bool whole;
        std::optional<double> expected;
    };
    // The flag says that the currency is written in whole units, so a single dot before three
    // digits groups: "10.000" is 10000 with it and 10 without. "1.50" is 1.5 even then. Repeated
    // dots are dropped as grouping, which makes "1..2" 12, and a comma with no dot is dropped too,
    // so "5,50" is 550. A sign, hex, a named value or an overflow gives nothing.
    const Case cases[] = {
        { "1,234.56", false, 1234.56 },
        { "1.234,56", false, 1234.56 },
        { "1.234.567", false, 1234567 },
        { "10.000", true, 10000 },
        { "10.000", false, 10 },
        { "1.50", true, 1.5 },
        { ".5", false, 0.5 },
        { "5,50", false, 550 },
        { "1e3", false, 1000 },
        { "-5", false, std::nullopt },
        { "inf", false, std::nullopt },
        { "nan", false, std::nullopt },
        { "0x1A", false, std::nullopt },
        { "1e400", false, std::nullopt },
        { "1..2", false, 12 },
        { ",", false, std::nullopt },
        { "", false, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CurrencyQuery::number(c.text, c.whole), c.expected);
    }
}

TEST(CurrencyQueryTest, FormatInTwoLocales)
{
    struct Case {
        double value;
        const char* code;
        const char* english;
        const char* german;
    };
    // Large yen amounts are rounded to whole units, 1499.5 to 1,500, but 0.5 keeps its decimal
    // rather than vanish. Small amounts keep four significant digits: 0.00921349 becomes 0.009213.
    // The tie 2.125, exact in binary, goes to 2.12. The code follows the number in both locales.
    const Case cases[] = {
        { 1234.5, "USD", "1,234.5 USD", "1.234,5 USD" },
        { 92.1, "EUR", "92.1 EUR", "92,1 EUR" },
        { 1500, "JPY", "1,500 JPY", "1.500 JPY" },
        { 1499.5, "JPY", "1,500 JPY", "1.500 JPY" },
        { 0.5, "JPY", "0.5 JPY", "0,5 JPY" },
        { 0, "JPY", "0 JPY", "0 JPY" },
        { 0.00921349, "EUR", "0.009213 EUR", "0,009213 EUR" },
        { 2.125, "EUR", "2.12 EUR", "2,12 EUR" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(CurrencyQuery::format(c.value, c.code, kEnglish), c.english);
        EXPECT_EQ(CurrencyQuery::format(c.value, c.code, kGerman), c.german);
    }
}

TEST(CurrencyQueryTest, Replies)
{
    const QMap<QString, double> rates { { "USD", 1 }, { "EUR", 0.92 }, { "JPY", 150 } };
    const auto ask = [](double amount, const char* from, const char* to) { return CurrencyQuery { amount, from, to }; };
    // The first line answers the question, 100 × 0.92 = 92, and the second gives the rate for one
    // unit, then the source and the optional last part.
    EXPECT_EQ(ask(100, "USD", "EUR").reply(rates, "S", QString("C"), kEnglish),
        QStringLiteral("100 USD = 92 EUR\n1 USD = 0.92 EUR \u00b7 S \u00b7 C"));
    // For an amount of 1 the first line is already the unit rate, so the second shows the reverse
    // one: 1 / 0.92 is about 1.09.
    EXPECT_EQ(ask(1, "USD", "EUR").reply(rates, "S", std::nullopt, kEnglish),
        QStringLiteral("1 USD = 0.92 EUR\n1 EUR = 1.09 USD \u00b7 S"));
    // Neither currency is the dollar, so the amount goes through it: 1234.5 / 0.92 × 150 is about
    // 201,277.
    EXPECT_EQ(ask(1234.5, "EUR", "JPY").reply(rates, "", std::nullopt, kGerman),
        QStringLiteral("1.234,5 EUR = 201.277 JPY\n1 EUR = 163 JPY \u00b7 "));
    EXPECT_DOUBLE_EQ(ask(100, "USD", "EUR").convert(rates).value_or(0), 92);

    // A rate of zero on the source side would mean dividing by zero, so it counts as no rate.
    const QMap<QString, double> zero { { "USD", 1 }, { "EUR", 0 } };
    // In turn: no rate for the target, none for the source, a zero rate, and an empty table. Both
    // convert() and reply() must give nothing.
    for (const auto& [query, table] : { std::pair { CurrencyQuery { 1, "USD", "SEK" }, rates },
             std::pair { CurrencyQuery { 1, "SEK", "USD" }, rates }, std::pair { CurrencyQuery { 1, "EUR", "USD" }, zero },
             std::pair { CurrencyQuery { 1, "USD", "EUR" }, QMap<QString, double>() } }) {
        SCOPED_TRACE(query.from.toStdString() + query.to.toStdString());
        EXPECT_EQ(query.reply(table, "S", std::nullopt, kEnglish), std::nullopt);
        EXPECT_EQ(query.convert(table), std::nullopt);
    }
}

TEST(CurrencyQueryTest, WellKnownCodes)
{
    // This list is narrower than what parse() accepts: "1 btc in usd" is a valid question although
    // BTC is not in it.
    EXPECT_EQ(CurrencyQuery::wellKnown().size(), 29);
    EXPECT_TRUE(CurrencyQuery::wellKnown().contains("PLN"));
    EXPECT_FALSE(CurrencyQuery::wellKnown().contains("BTC"));
}
