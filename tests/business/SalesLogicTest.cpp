#include "business/SalesLogic.h"

#include <gtest/gtest.h>

namespace {

const QChar kMinus(0x2212);

platform::Calendar zone(const char* id)
{
    platform::Calendar c;
    c.timeZone = QTimeZone(id);
    return c;
}

QDateTime at(const platform::Calendar& c, QDate d, QTime t)
{
    return QDateTime(d, t, c.timeZone);
}

Sale sale(const QString& id, double amount, const QDateTime& date, const QString& currency = "usd")
{
    return Sale { id, amount, currency, date };
}

TEST(SalesLogicTest, RangesHaveTheirTitlesAndPreviousLabels)
{
    EXPECT_EQ(SalesRanges::previousLabel(SalesRange::Today), "yesterday");
    EXPECT_EQ(SalesRanges::previousLabel(SalesRange::Week), "previous 7 days");
    EXPECT_EQ(SalesRanges::previousLabel(SalesRange::Month), "previous 30 days");
    EXPECT_EQ(SalesRanges::noPreviousSales(SalesRange::Today), "No sales yesterday");
    EXPECT_EQ(SalesRanges::noPreviousSales(SalesRange::Week), "No sales in the previous 7 days");
    EXPECT_EQ(SalesRanges::noPreviousSales(SalesRange::Month), "No sales in the previous 30 days");
    EXPECT_EQ(SalesRanges::fromRaw("Week"), std::nullopt);
    EXPECT_EQ(RevenueProviders::fromRaw("lemon"), RevenueProvider::Lemon);
    EXPECT_EQ(RevenueProviders::fromRaw("square"), std::nullopt);
}

TEST(SalesLogicTest, EmptyListGivesZeroBucketsAndNoBestDay)
{
    const auto c = zone("Europe/Berlin");
    const QDateTime now = at(c, QDate(2026, 3, 14), QTime(12, 0));
    for (auto [range, count] : { std::pair { SalesRange::Today, 24 }, { SalesRange::Week, 7 }, { SalesRange::Month, 30 } }) {
        const SalesSummary s = SalesLogic::summary({}, range, now, c);
        EXPECT_EQ(s.total, 0);
        EXPECT_EQ(s.orders, 0);
        EXPECT_EQ(s.buckets, QList<double>(count, 0.0));
        EXPECT_FALSE(s.bestDay);
    }
}

// Window edges and daylight-saving days, in two zones: where each sale lands.
TEST(SalesLogicTest, SalesFallIntoTheirWindowAcrossDaylightSaving)
{
    struct Case {
        const char* zone;
        QDate today;
        SalesRange range;
        QDate saleDay;
        QTime saleTime;
        // -1: previous window, -2: neither, otherwise the bucket.
        int where;
    };
    const QList<Case> cases {
        // Berlin springs forward on 29 March 2026: that day has 23 hours.
        { "Europe/Berlin", QDate(2026, 3, 31), SalesRange::Week, QDate(2026, 3, 25), QTime(0, 0), 0 },
        { "Europe/Berlin", QDate(2026, 3, 31), SalesRange::Week, QDate(2026, 3, 24), QTime(23, 59, 59), -1 },
        { "Europe/Berlin", QDate(2026, 3, 31), SalesRange::Week, QDate(2026, 3, 18), QTime(0, 0), -1 },
        { "Europe/Berlin", QDate(2026, 3, 31), SalesRange::Week, QDate(2026, 3, 17), QTime(23, 59), -2 },
        { "Europe/Berlin", QDate(2026, 3, 31), SalesRange::Week, QDate(2026, 3, 29), QTime(23, 30), 4 },
        { "Europe/Berlin", QDate(2026, 3, 31), SalesRange::Week, QDate(2026, 3, 30), QTime(0, 0), 5 },
        { "Europe/Berlin", QDate(2026, 3, 31), SalesRange::Week, QDate(2026, 4, 1), QTime(0, 0), -2 },
        // New York falls back on 1 November 2026: that day has 25 hours.
        { "America/New_York", QDate(2026, 11, 1), SalesRange::Today, QDate(2026, 11, 1), QTime(23, 30), 23 },
        { "America/New_York", QDate(2026, 11, 1), SalesRange::Today, QDate(2026, 11, 1), QTime(0, 0), 0 },
        { "America/New_York", QDate(2026, 11, 1), SalesRange::Today, QDate(2026, 10, 31), QTime(0, 0), -1 },
        { "America/New_York", QDate(2026, 11, 1), SalesRange::Today, QDate(2026, 11, 2), QTime(0, 0), -2 },
        { "America/New_York", QDate(2026, 11, 3), SalesRange::Month, QDate(2026, 11, 1), QTime(23, 59), 27 },
        { "America/New_York", QDate(2026, 11, 3), SalesRange::Month, QDate(2026, 10, 5), QTime(0, 0), 0 },
        { "America/New_York", QDate(2026, 11, 3), SalesRange::Month, QDate(2026, 10, 4), QTime(23, 0), -1 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.zone) + " " + k.saleDay.toString(Qt::ISODate).toStdString());
        const auto c = zone(k.zone);
        const QDateTime now = at(c, k.today, QTime(15, 0));
        const SalesSummary s = SalesLogic::summary({ sale("a", 10, at(c, k.saleDay, k.saleTime)) }, k.range, now, c);
        if (k.where >= 0) {
            EXPECT_EQ(s.total, 10);
            EXPECT_EQ(s.orders, 1);
            ASSERT_LT(k.where, s.buckets.size());
            EXPECT_EQ(s.buckets[k.where], 10);
            EXPECT_EQ(s.previousTotal, 0);
        } else {
            EXPECT_EQ(s.total, 0);
            EXPECT_EQ(s.previousTotal, k.where == -1 ? 10 : 0);
        }
    }
}

// Sales whole only from some instant on compare only where that reaches back over the previous window.
TEST(SalesLogicTest, ThePreviousWindowIsCompleteOnlyWhereTheSalesReachBack)
{
    const auto c = zone("Europe/Berlin");
    const QDateTime now = at(c, QDate(2026, 3, 14), QTime(12, 0));
    struct Case {
        SalesRange range;
        std::optional<QDateTime> from;
        bool complete;
    };
    const Case cases[] = {
        { SalesRange::Week, std::nullopt, true },
        { SalesRange::Week, at(c, QDate(2026, 3, 1), QTime(0, 0)), true },
        { SalesRange::Week, at(c, QDate(2026, 3, 1), QTime(0, 1)), false },
        { SalesRange::Today, at(c, QDate(2026, 3, 13), QTime(0, 0)), true },
        { SalesRange::Today, at(c, QDate(2026, 3, 13), QTime(9, 0)), false },
        { SalesRange::Month, at(c, QDate(2026, 1, 20), QTime(0, 0)), false },
        { SalesRange::Month, now, false },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(SalesRanges::toRaw(k.range).toStdString());
        EXPECT_EQ(SalesLogic::summary({}, k.range, now, c, k.from).previousComplete, k.complete);
    }
}

TEST(SalesLogicTest, TodayBucketsAreClockHoursOfTheFallBackDay)
{
    const auto c = zone("America/New_York");
    const QDate day(2026, 11, 1);
    // 01:30 happens twice; both land in hour 1.
    const QDateTime first = at(c, day, QTime(0, 59)).addSecs(31 * 60);
    const QDateTime second = first.addSecs(3600);
    const SalesSummary s = SalesLogic::summary({ sale("a", 1, first), sale("b", 2, second) }, SalesRange::Today,
        at(c, day, QTime(20, 0)), c);
    EXPECT_EQ(s.buckets[1], 3);
    EXPECT_FALSE(s.bestDay);
}

TEST(SalesLogicTest, BestDayIsTheEarliestLargestPositiveDay)
{
    const auto c = zone("Europe/Berlin");
    const QDateTime now = at(c, QDate(2026, 3, 14), QTime(9, 0));
    const SalesSummary tie = SalesLogic::summary(
        { sale("a", 5, at(c, QDate(2026, 3, 13), QTime(10, 0))), sale("b", 5, at(c, QDate(2026, 3, 10), QTime(10, 0))),
            sale("c", 2, at(c, QDate(2026, 3, 11), QTime(10, 0))) },
        SalesRange::Week, now, c);
    ASSERT_TRUE(tie.bestDay);
    EXPECT_EQ(*tie.bestDay, (BestDay { at(c, QDate(2026, 3, 10), QTime(0, 0)), 5 }));

    const SalesSummary refunds = SalesLogic::summary({ sale("a", -4, at(c, QDate(2026, 3, 13), QTime(10, 0))) },
        SalesRange::Month, now, c);
    EXPECT_FALSE(refunds.bestDay);
    EXPECT_EQ(refunds.total, -4);
}

TEST(SalesLogicTest, MergedKeepsTheFirstOfEachIdNewestFirst)
{
    const QDateTime t(QDate(2026, 1, 1), QTime(10, 0), QTimeZone::utc());
    const QList<Sale> history { sale("a", 1, t), sale("b", 2, t.addSecs(60)), sale("c", 3, t) };
    const QList<Sale> today { sale("b", 99, t.addSecs(600)), sale("d", 4, t.addSecs(120)) };
    const QList<Sale> m = SalesLogic::merged(history, today);
    QStringList ids;
    for (const Sale& s : m)
        ids << s.id + ":" + QString::number(s.amount);
    EXPECT_EQ(ids, QStringList({ "d:4", "b:2", "a:1", "c:3" }));
    EXPECT_EQ(SalesLogic::merged(history, history).size(), 3);
}

TEST(SalesLogicTest, ConvertedGoesThroughTheDollar)
{
    const QDateTime t(QDate(2026, 1, 1), QTime(10, 0), QTimeZone::utc());
    const QMap<QString, double> rates { { "USD", 1 }, { "EUR", 0.5 }, { "GBP", 0.25 }, { "ZAR", 0 } };
    struct Case {
        QList<Sale> sales;
        QString target;
        std::optional<QList<double>> amounts;
    };
    const QList<Case> cases {
        { { sale("a", 10, t, "usd") }, "usd", QList<double> { 10 } },
        { { sale("a", 10, t, "eur"), sale("b", 1, t, "GBP") }, "eur", QList<double> { 10, 2 } },
        { { sale("a", 10, t, "usd") }, "gbp", QList<double> { 2.5 } },
        { { sale("a", 10, t, "usd"), sale("b", 1, t, "chf") }, "usd", std::nullopt },
        { { sale("a", 10, t, "zar") }, "usd", std::nullopt },
        { {}, "eur", QList<double> {} },
        { {}, "chf", std::nullopt },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.target.toStdString());
        const auto out = SalesLogic::converted(k.sales, k.target, rates);
        ASSERT_EQ(out.has_value(), k.amounts.has_value());
        if (!out)
            continue;
        QList<double> amounts;
        for (const Sale& s : *out) {
            amounts << s.amount;
            EXPECT_EQ(s.currency, k.target.toUpper());
        }
        EXPECT_EQ(amounts, *k.amounts);
    }
}

TEST(SalesLogicTest, ChangeTextRoundsHalvesAwayFromZero)
{
    const QList<std::pair<std::optional<double>, std::optional<QString>>> cases {
        { 12.0, "+12%" }, { 0.49, "+0%" }, { -0.49, "+0%" }, { -0.5, QString(kMinus) + "1%" }, { 99.5, "+100%" },
        { -3.2, QString(kMinus) + "3%" }, { std::nullopt, std::nullopt },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(SalesLogic::changeText(in), out);
}

TEST(SalesLogicTest, AxisPositionsSpreadOverTheBuckets)
{
    EXPECT_EQ(SalesLogic::axisPositions(24), QList<int>({ 0, 6, 12, 17, 23 }));
    EXPECT_EQ(SalesLogic::axisPositions(7), QList<int>({ 0, 2, 3, 5, 6 }));
    EXPECT_EQ(SalesLogic::axisPositions(30), QList<int>({ 0, 7, 15, 22, 29 }));
    EXPECT_EQ(SalesLogic::axisPositions(0), QList<int>({ 0, 0, 0, 0, 0 }));
}

TEST(SalesLogicTest, BarsFillTheWidthAndShowEverySale)
{
    const QList<QRectF> one = SalesLogic::barRects({ 5 }, 100, 96);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0], QRectF(0, 0, 6, 96));

    const QList<QRectF> three = SalesLogic::barRects({ 0, 0.001, 10 }, 106, 96);
    // (106 - 18) / 2 = 44 between bars.
    EXPECT_EQ(three[1].left(), 50);
    EXPECT_EQ(three[2].left(), 100);
    EXPECT_EQ(three[0].height(), 0);
    EXPECT_EQ(three[1].height(), 3);
    EXPECT_EQ(three[2].height(), 96);
    // Narrower than the bars need: at least 2 apart.
    EXPECT_EQ(SalesLogic::barRects(QList<double>(30, 1), 100, 96)[1].left(), 8);
}

TEST(SalesLogicTest, CurrencyChoicesOfferOnlyCodesThatCanBeShown)
{
    const QDateTime t(QDate(2026, 3, 14), QTime(12, 0), QTimeZone::utc());
    const QList<Sale> sales { { "a", 1, "chf", t }, { "b", 1, "SEK", t }, { "c", 1, "brl", t }, { "d", 1, "eur", t } };
    const QMap<QString, double> rates { { "USD", 1 }, { "EUR", 0.9 }, { "SEK", 10 }, { "CHF", 0.8 }, { "GBP", 0.7 } };
    EXPECT_EQ(SalesLogic::currencyChoices(sales, rates, "USD"), QStringList({ "USD", "EUR", "GBP", "CHF", "SEK" }));
    EXPECT_EQ(SalesLogic::currencyChoices(sales, { { "USD", 1 } }, "EUR"), QStringList({ "USD" }));
    EXPECT_EQ(SalesLogic::currencyChoices({}, { { "USD", 1 }, { "EUR", 0.9 } }, "JPY"), QStringList({ "USD", "EUR", "JPY" }));
}

} // namespace
