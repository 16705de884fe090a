/*
 * Feeds hand-written store replies to the revenue parser and checks which sales come out, with
 * which id, amount and currency. Replies pass through json() and, for the sale checks, often on
 * through read(), which turns the parsed list into short text lines so that a whole page is
 * compared in one step. The expectations keep three outcomes apart: a list of sales, an empty list
 * for a page without sales, and no value for a page that could not be read. The tests share
 * nothing but the constant kSince, so they can run in any order.
 */
#include "business/RevenueParser.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// The same instant as 1773446400 in the Stripe rows below. Rows dated exactly here still count, as
// Polar's o1 shows.
const QDateTime kSince(QDate(2026, 3, 14), QTime(0, 0), QTimeZone::utc());

// Text that is not JSON, or whose top level is not an object, becomes an empty object, so a slip
// in a fixture looks like the reply {} and not like a parse error.
QJsonObject json(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// "id amount currency" of each sale; "unreadable" for a page that did not read.
QStringList read(const QByteArray& reply, RevenueProvider p)
{
    const auto sales = RevenueParser::parse(json(reply), p, kSince);
    // No value and an empty list must stay apart here, or a broken page would pass for a day
    // without sales.
    if (!sales)
        return { "unreadable" };
    // Numbers are written in their short form, so an amount of 10.00 reads "10" and 12.50 reads
    // "12.5" in the expected lines.
    QStringList out;
    for (const Sale& s : *sales)
        out << QString("%1 %2 %3").arg(s.id).arg(s.amount).arg(s.currency);
    return out;
}

TEST(RevenueParserTest, DatesAreStrictAndCutToMilliseconds)
{
    const QDateTime base(QDate(2026, 3, 14), QTime(10, 20, 30), QTimeZone::utc());
    // Fractions are cut and not rounded: .999999999 gives 999 ms and never spills into the next
    // second. Offsets are applied, so 12:20:30.123456+02:00 is 10:20:30.123 UTC. No value comes
    // back for a missing offset, a space instead of the T, a point without digits, 30 February, an
    // offset without its colon, hour 24, or text after the Z.
    const QList<std::pair<QString, std::optional<QDateTime>>> cases {
        { "2026-03-14T10:20:30Z", base },
        { "2026-03-14T10:20:30.123Z", base.addMSecs(123) },
        { "2026-03-14T12:20:30.123456+02:00", base.addMSecs(123) },
        { "2026-03-14T10:20:30.999999999Z", base.addMSecs(999) },
        { "2026-03-14T05:20:30.5-05:00", base.addMSecs(500) },
        { "2026-03-14T10:20:30", std::nullopt },
        { "2026-03-14 10:20:30Z", std::nullopt },
        { "2026-03-14T10:20:30.Z", std::nullopt },
        { "2026-02-30T10:20:30Z", std::nullopt },
        { "2026-03-14T10:20:30+0200", std::nullopt },
        { "2026-03-14T24:00:00Z", std::nullopt },
        { "2026-03-14T10:20:30Zjunk", std::nullopt },
        { "yesterday", std::nullopt },
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(RevenueParser::date(text), expected);
    }
    // An absent field is treated like an unreadable one, so callers need no check of their own.
    EXPECT_EQ(RevenueParser::date(std::nullopt), std::nullopt);
}

// The divisor depends on the currency: yen has no minor unit and stays 500, the Kuwaiti dinar has
// three decimals so 5000 is 5, and the euro has two so 500 is 5. The lower-case jpy shows that the
// code need not be in capitals.
TEST(RevenueParserTest, MinorUnitsFollowTheCurrency)
{
    EXPECT_EQ(RevenueParser::major(500, "jpy"), 500);
    EXPECT_EQ(RevenueParser::major(5000, "KWD"), 5);
    EXPECT_EQ(RevenueParser::major(500, "eur"), 5);
}

TEST(RevenueParserTest, StripeChargesNetOfRefundsAndNotFilteredBySince)
{
    // ch_1 counts although it is pending and a day older than kSince: 1250 less 250 refunded is
    // 1000 cents, so 10. ch_2 is out for its failed status in spite of paid being true, and ch_3
    // for having no paid field. ch_4 has neither status nor currency and counts in usd.
    EXPECT_EQ(read(R"({"data":[
        {"id":"ch_1","paid":true,"status":"pending","amount":1250,"amount_refunded":250,"currency":"usd","created":1773360000},
        {"id":"ch_2","paid":true,"status":"failed","amount":100,"created":1773446400},
        {"id":"ch_3","amount":100,"created":1773446400},
        {"id":"ch_4","paid":true,"amount":300,"created":1773446400}]})", RevenueProvider::Stripe),
        QStringList({ "ch_1 10 usd", "ch_4 3 usd" }));
}

// One table per provider: rows around since, statuses, refunds and amount fields.
TEST(RevenueParserTest, EachProviderReadsItsOwnRows)
{
    struct Case {
        RevenueProvider provider;
        QByteArray reply;
        QStringList sales;
    };
    // Polar takes net_amount first, so o1 is 900 - 100 = 8.00, and falls back to total_amount for
    // o2, 1000 - 100 = 9.00; o3 is one second too early. Lemon's order 2 is 2000 - 500 = 15.00. A
    // missing status is no sale for Dodo's p3 or Lemon's order 3, while Gumroad's g2 counts
    // because it is neither refunded nor charged back.
    const QList<Case> cases {
        { RevenueProvider::Polar, R"({"items":[
            {"id":"o1","paid":true,"created_at":"2026-03-14T00:00:00Z","net_amount":900,"total_amount":1000,"refunded_amount":100},
            {"id":"o2","paid":true,"created_at":"2026-03-14T01:00:00Z","total_amount":1000,"refunded_amount":100,"currency":"eur"},
            {"id":"o3","paid":true,"created_at":"2026-03-13T23:59:59Z","net_amount":900},
            {"id":"o4","paid":false,"created_at":"2026-03-14T01:00:00Z","net_amount":900}]})",
            { "o1 8 usd", "o2 9 eur" } },
        { RevenueProvider::Dodo, R"({"items":[
            {"payment_id":"p1","status":"succeeded","created_at":"2026-03-14T08:00:00.5Z","total_amount":2500,"currency":"USD"},
            {"payment_id":"p2","status":"failed","created_at":"2026-03-14T08:00:00Z","total_amount":2500},
            {"payment_id":"p3","created_at":"2026-03-14T08:00:00Z","total_amount":2500}]})",
            { "p1 25 USD" } },
        { RevenueProvider::Lemon, R"({"data":[
            {"id":"1","attributes":{"status":"refunded","created_at":"2026-03-14T08:00:00Z","total":2000}},
            {"id":"2","attributes":{"status":"partial_refund","created_at":"2026-03-14T08:00:00.000000Z","total":2000,"refunded_amount":500,"currency":"usd"}},
            {"id":"3","attributes":{"created_at":"2026-03-14T08:00:00Z","total":2000}},
            {"id":"4"}]})",
            { "2 15 usd" } },
        { RevenueProvider::Gumroad, R"({"sales":[
            {"id":"g1","created_at":"2026-03-14T08:00:00Z","price":1000,"chargedback":true},
            {"id":"g2","created_at":"2026-03-14T08:00:00Z","price":1000,"refunded":false,"chargedback":false},
            {"id":"g3","created_at":"2026-03-13T22:00:00Z","price":1000}]})",
            { "g2 10 usd" } },
        { RevenueProvider::Paddle, R"({"data":[
            {"id":"t1","status":"completed","billed_at":"2026-03-14T08:00:00Z","currency_code":"EUR","details":{"totals":{"total":"1999"}}},
            {"id":"t3","status":"billed","created_at":"2026-03-14T08:00:00Z","details":{"totals":{"total":"500"}}},
            {"id":"t4","status":"draft","billed_at":"2026-03-14T08:00:00Z","details":{"totals":{"total":"500"}}}]})",
            { "t1 19.99 EUR", "t3 5 USD" } },
        { RevenueProvider::Shopify, R"({"orders":[
            {"id":4507,"cancelled_at":null,"financial_status":"partially_refunded","created_at":"2026-03-14T08:00:00-04:00","current_total_price":"12.50"},
            {"id":4508,"cancelled_at":"2026-03-14T09:00:00Z","financial_status":"paid","created_at":"2026-03-14T08:00:00Z","total_price":"3.00"},
            {"id":4509.0,"financial_status":"paid","created_at":"2026-03-14T08:00:00Z","total_price":"3.00","currency":"EUR"},
            {"id":4511,"financial_status":"pending","created_at":"2026-03-14T08:00:00Z","total_price":"3.00"}]})",
            { "4507 12.5 USD", "4509 3 EUR" } },
    };
    // Paddle sends minor units as text, "1999" for 19.99, and t3 is dated by created_at for want
    // of billed_at. Shopify sends major units as text and numeric ids, where 4509.0 must read as
    // 4509; an order with a cancelled_at date is out even when paid.
    for (const Case& k : cases) {
        SCOPED_TRACE(RevenueProviders::toRaw(k.provider).toStdString());
        EXPECT_EQ(read(k.reply, k.provider), k.sales);
    }
}

// A page without its list of rows is no page: an error body, another shape, a list of
// something else. An empty list is a day without sales.
TEST(RevenueParserTest, APageWithoutItsRowsDidNotRead)
{
    for (RevenueProvider p : RevenueProviders::allCases()) {
        SCOPED_TRACE(RevenueProviders::toRaw(p).toStdString());
        // The last two replies carry all four list names, so whichever one a provider looks for,
        // it finds a wrong type or a list with something other than a row in it. A single bad
        // element is enough: the 1 in data fails the page although an object follows.
        for (const QByteArray& reply : { QByteArray("{}"), QByteArray(R"({"error":{"message":"Invalid API key"}})"),
                 QByteArray(R"({"data":5,"items":"x","sales":null,"orders":{}})"),
                 QByteArray(R"({"data":[1,{"id":"x"}],"items":[[]],"sales":[true],"orders":[null]})") })
            EXPECT_EQ(RevenueParser::parse(json(reply), p, kSince), std::nullopt) << reply.constData();
        const auto none = RevenueParser::parse(json(R"({"data":[],"items":[],"sales":[],"orders":[]})"), p, kSince);
        ASSERT_TRUE(none.has_value());
        EXPECT_TRUE(none->isEmpty());
    }
}

// A row that counts as a sale but whose id, date or amount does not read fails the page rather
// than counting as nothing; rows that are no sale are skipped whatever they hold.
TEST(RevenueParserTest, ASaleThatDoesNotReadFailsThePage)
{
    // The faults in turn: no id, an amount as text, no amount for Polar and Dodo, an unreadable
    // date, a null price, a Paddle total that is a number and not text, and a Shopify id that is
    // text and not a number.
    const std::pair<RevenueProvider, QByteArray> cases[] = {
        { RevenueProvider::Stripe, R"({"data":[{"paid":true,"amount":300,"created":1773446400}]})" },
        { RevenueProvider::Stripe, R"({"data":[{"id":"ch","paid":true,"amount":"300","created":1773446400}]})" },
        { RevenueProvider::Polar, R"({"items":[{"id":"o","paid":true,"created_at":"2026-03-14T00:00:00Z"}]})" },
        { RevenueProvider::Dodo, R"({"items":[{"payment_id":"p","status":"succeeded","created_at":"2026-03-14T08:00:00Z"}]})" },
        { RevenueProvider::Lemon, R"({"data":[{"id":"1","attributes":{"status":"paid","created_at":"yesterday","total":2000}}]})" },
        { RevenueProvider::Gumroad, R"({"sales":[{"id":"g","created_at":"2026-03-14T08:00:00Z","price":null}]})" },
        { RevenueProvider::Paddle,
            R"({"data":[{"id":"t","status":"completed","billed_at":"2026-03-14T08:00:00Z","details":{"totals":{"total":1999}}}]})" },
        { RevenueProvider::Shopify, R"({"orders":[{"id":"4510","financial_status":"paid","created_at":"2026-03-14T08:00:00Z","total_price":"3.00"}]})" },
    };
    for (const auto& [provider, reply] : cases) {
        SCOPED_TRACE(reply.constData());
        EXPECT_EQ(read(reply, provider), QStringList { "unreadable" });
    }
    // The status is judged before the other fields, so the missing dates and amounts, and the
    // second row's missing id, do no harm.
    EXPECT_EQ(read(R"({"items":[{"payment_id":"p","status":"failed"},{"status":"pending"}]})", RevenueProvider::Dodo),
        QStringList());
}

TEST(RevenueParserTest, DodoSettlementNeedsCurrencyAndAmount)
{
    // 1234 minor units become 12.34, and the currency comes back in capitals whatever the case it
    // was sent in.
    const auto s = RevenueParser::dodoSettlement(json(R"({"settlement_amount":1234,"settlement_currency":"eur"})"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->amount, 12.34);
    EXPECT_EQ(s->currency, "EUR");
    EXPECT_FALSE(RevenueParser::dodoSettlement(json(R"({"settlement_amount":1234,"settlement_currency":""})")));
    // As with charges, an amount sent as text is not converted but refused.
    EXPECT_FALSE(RevenueParser::dodoSettlement(json(R"({"settlement_amount":"1234","settlement_currency":"EUR"})")));
}

} // namespace
