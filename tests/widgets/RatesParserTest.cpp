/*
 * Feeds literal reply bodies to RatesParser::parse and compares the optional table it returns with
 * the expected one. A body is accepted when its base is the dollar or is not named; the table then
 * holds USD at exactly 1 plus the rates that are positive numbers. Other bodies give nullopt.
 */
#include "widgets/RatesParser.h"

#include <gtest/gtest.h>

using Table = QMap<QString, double>;

// A bad rate costs only its own entry, but a table left with nothing except USD is refused. In
// {"USD":1,"EUR":0} the zero drops EUR, one entry remains, and the answer is nullopt.
TEST(RatesParserTest, Replies)
{
    struct Case {
        const char* name;
        QByteArray body;
        // nullopt means the whole body is refused, which is not the same as an empty table.
        std::optional<Table> expected;
    };
    const Case cases[] = {
        { "first source's shape", R"({"result":"success","base_code":"USD","rates":{"USD":1,"EUR":0.92,"JPY":150.5}})",
            Table { { "USD", 1 }, { "EUR", 0.92 }, { "JPY", 150.5 } } },
        { "second source's shape, USD added", R"({"amount":1.0,"base":"USD","date":"2026-03-13","rates":{"EUR":0.92}})",
            Table { { "USD", 1 }, { "EUR", 0.92 } } },
        { "no base at all means USD", R"({"rates":{"EUR":0.9}})", Table { { "USD", 1 }, { "EUR", 0.9 } } },
        { "lower-case base", R"({"base":"usd","rates":{"EUR":0.9}})", Table { { "USD", 1 }, { "EUR", 0.9 } } },
        { "result of another type is ignored", R"({"result":1,"rates":{"EUR":0.9}})",
            Table { { "USD", 1 }, { "EUR", 0.9 } } },
        { "lower-case names, bad values dropped, USD forced to 1",
            R"({"rates":{"eur":0.5,"gbp":0,"jpy":-1,"chf":"0.8","sek":null,"usd":3}})",
            Table { { "USD", 1 }, { "EUR", 0.5 } } },
        { "error result", R"({"result":"error","error-type":"unsupported-code","rates":{"EUR":0.9}})", std::nullopt },
        { "base_code wins over base", R"({"base_code":"EUR","base":"USD","rates":{"GBP":0.9}})", std::nullopt },
        { "another base", R"({"base":"EUR","rates":{"USD":1.1,"GBP":0.9}})", std::nullopt },
        { "rates not an object", R"({"rates":[1,2]})", std::nullopt },
        { "no rates", R"({"result":"success"})", std::nullopt },
        { "only the dollar", R"({"rates":{"USD":1,"EUR":0}})", std::nullopt },
        { "top level array", R"([{"rates":{"EUR":0.9}}])", std::nullopt },
        { "not JSON", "<html>busy</html>", std::nullopt },
        { "cut short", R"({"rates":{"EUR":0.9)", std::nullopt },
        { "empty", "", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RatesParser::parse(c.body), c.expected);
    }
}
