/*
 * Drives the converter view through its widgets and stored settings, and checks the results,
 * pickers and footer it shows. The fixture supplies a fake clock, a settings store and a loopback
 * server that stands for both rate sources. A test first writes settings, cached rates or server
 * routes, then calls show(), which builds the rates service and the view on top of them. Later
 * writes to the settings reach the open view as well, and some tests rely on that.
 */
#include "app/OutdatedMark.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "widgets/ConverterTool.h"
#include "widgets/ConverterView.h"
#include "widgets/RatesService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using Reply = testing::orvinta::LoopbackHttpServer::Reply;
using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

namespace {

// The degree sign is part of the unit's id, not only of its label: fromID() and toID() are
// compared with these strings.
const QString C = QStringLiteral("\u00b0C");
const QString F = QStringLiteral("\u00b0F");

TEST(ConverterFormatTest, InTwoLocales)
{
    struct Case {
        double value;
        const char* english;
        const char* german;
    };
    // The decimals kept depend on the size of the number: 1234567.891 keeps two, 767.08268 four
    // and 0.000123456 six. Whole numbers get no decimal part.
    const Case cases[] = {
        { 2000, "2,000", "2.000" },
        { 1234567.891, "1,234,567.89", "1.234.567,89" },
        { 767.08268, "767.0827", "767,0827" },
        { 12.3456789, "12.3457", "12,3457" },
        { 212, "212", "212" },
        { 0.000123456, "0.000123", "0,000123" },
        { -40, "-40", "-40" },
        { -1234.5, "-1,234.5", "-1.234,5" },
        { 0, "0", "0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(ConverterView::format(c.value, QLocale("en_US")), c.english);
        EXPECT_EQ(ConverterView::format(c.value, QLocale("de_DE")), c.german);
    }
}

class ConverterViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected texts use English separators, so the default locale must not come from the
        // machine running the tests.
        QLocale::setDefault(QLocale("en_US"));
        platform::Platform::install<platform::Clock>(clock);
        defaults = std::make_unique<platform::Defaults>(testing::orvinta::freshPath("converter"));
        // Both sources lead to the same local server, so its request list shows every call made to
        // either of them.
        defaults->setString("rates_primary_base_url", server.url("/").toString());
        defaults->setString("rates_fallback_base_url", server.url("/").toString());
    }
    void TearDown() override
    {
        // The view goes first, while the clock it was shown under is still installed.
        view.reset();
        platform::Platform::install<platform::Clock>(nullptr);
        QLocale::setDefault(QLocale::system());
    }

    // Stores a table dated 300 seconds ago, recent enough that no load is started. Rates are
    // amounts per dollar: with EUR at 0.5, 100 USD gives 50 EUR and 100 EUR gives 200 USD.
    void cacheRates()
    {
        defaults->setData("rates_cache", R"({"USD":1,"EUR":0.5,"CHF":0.8})");
        defaults->setDate("rates_cache_date", clock->now().addSecs(-300));
        defaults->setString("rates_source", "Frankfurter (ECB)");
    }
    // Settings and routes that matter at start must be in place before this call. To call it a
    // second time, reset the view first: assigning the new rates service destroys the one the old
    // view was built on.
    ConverterView& show()
    {
        rates = std::make_unique<RatesService>(*defaults, 2000);
        view = std::make_unique<ConverterView>(*rates, *defaults);
        view->resize(420, 190);
        view->show();
        return *view;
    }
    // Returns the entries in the order shown, so comparing them with a list checks the sorting
    // too.
    static QStringList items(QComboBox* picker)
    {
        QStringList out;
        for (int i = 0; i < picker->count(); ++i)
            out << picker->itemText(i);
        return out;
    }

    // Members are destroyed from the last to the first, so the view goes before the rates service,
    // and both go before the settings they were built on.
    std::shared_ptr<testing::orvinta::FakeClock> clock = std::make_shared<testing::orvinta::FakeClock>();
    LoopbackHttpServer server;
    std::unique_ptr<platform::Defaults> defaults;
    std::unique_ptr<RatesService> rates;
    std::unique_ptr<ConverterView> view;
};

} // namespace

// Without rates the chosen euros stay chosen and convert to nothing: never dollars passed off as
// euros.
TEST_F(ConverterViewTest, FirstStartKeepsTheChosenCurrenciesWhileTheRatesLoad)
{
    server.route("/v6/latest/USD",
        Reply { 200, R"({"result":"success","base_code":"USD","rates":{"USD":1,"EUR":0.5}})", "application/json", 300, {} });
    ConverterView& v = show();
    EXPECT_EQ(v.categoryID(), "Money");
    EXPECT_EQ(v.inputField()->text(), "100");
    // With no table yet, the pickers still offer the two chosen currencies, in alphabetical order.
    EXPECT_EQ(items(v.fromPicker()), QStringList({ "EUR", "USD" }));
    EXPECT_EQ(v.fromPicker()->currentText(), "USD");
    EXPECT_EQ(v.toPicker()->currentText(), "EUR");
    EXPECT_EQ(v.resultText(), QStringLiteral("\u2014"));
    EXPECT_EQ(v.footerText(), QStringLiteral("Loading rates\u2026"));
    EXPECT_FALSE(v.footerHasLink());
    EXPECT_TRUE(v.footer()->isVisible());

    ASSERT_TRUE(waitUntil([&] { return v.resultText() == "50"; }));
    // The first source asked delivered the table, so the second was not tried.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(items(v.toPicker()), QStringList({ "EUR", "USD" }));
    EXPECT_EQ(v.toPicker()->currentText(), "EUR");
    EXPECT_EQ(v.footerText(), QStringLiteral("Rates updated just now \u00b7 "));
    EXPECT_TRUE(v.footerHasLink());
}

// A load that fails with no table says so, and the chosen currencies stay with no result; with a
// table from before, the results stand dimmed as the last ones read.
TEST_F(ConverterViewTest, FailedLoadsKeepTheChoiceAndMarkOldRates)
{
    server.route("/v6/latest/USD", Reply { 500, "", "text/plain", 0, {} });
    defaults->setString("conv_input", "5");
    ConverterView& v = show();
    ASSERT_TRUE(waitUntil([&] { return rates->failed(); }));
    EXPECT_EQ(v.footerText(), "Couldn't load rates. Check your connection.");
    EXPECT_EQ(v.toPicker()->currentText(), "EUR");
    EXPECT_EQ(v.resultText(), QStringLiteral("\u2014"));
    EXPECT_EQ(v.resultButton()->text(), QStringLiteral("\u2014"));
    // The outdated mark belongs to a figure from an old table; a dash has no figure to mark.
    EXPECT_FALSE(OutdatedMark::isApplied(v.resultButton()));

    // The old view must go before show() replaces the rates service under it.
    view.reset();
    cacheRates();
    // Overrides the date cacheRates() wrote. At 7200 seconds the table is old enough for a new
    // load, which fails on the same route, yet 5 USD still converts to 2.5 EUR.
    defaults->setDate("rates_cache_date", clock->now().addSecs(-7200));
    ConverterView& again = show();
    ASSERT_TRUE(waitUntil([&] { return rates->failed(); }));
    EXPECT_EQ(again.resultButton()->text(), "2.5");
    EXPECT_TRUE(OutdatedMark::isApplied(again.resultButton()));
    EXPECT_EQ(again.footerText(), QStringLiteral("Couldn't load rates \u00b7 Showing the last figures read \u00b7 "));
    EXPECT_EQ(again.footer()->toolTip(), "updated 2 hr. ago");
    EXPECT_TRUE(again.footerHasLink());
    // Outside Money nothing depends on the rates.
    again.select("Length");
    EXPECT_FALSE(OutdatedMark::isApplied(again.resultButton()));
}

TEST_F(ConverterViewTest, TypedValues)
{
    defaults->setString("conv_category", "Length");
    defaults->setString("conv_from", "km");
    defaults->setString("conv_to", "mi");
    ConverterView& v = show();
    EXPECT_FALSE(v.footer()->isVisible());
    // At about 0.621371 miles per kilometre, 1,234.5 km gives 767.0827. Grouping commas, outer
    // spaces, a plus sign and an exponent are accepted. Words, hex, infinities, NaN and 1e400,
    // which overflows a double, give a dash instead of a number.
    const std::pair<const char*, QString> cases[] = {
        { "1,234.5", "767.0827" },
        { "  12 ", "7.4565" },
        { "1e3", "621.3712" },
        { "+5", "3.1069" },
        { "abc", QStringLiteral("\u2014") },
        { "", QStringLiteral("\u2014") },
        { "1.2.3", QStringLiteral("\u2014") },
        { "inf", QStringLiteral("\u2014") },
        { "nan", QStringLiteral("\u2014") },
        { "0x1p3", QStringLiteral("\u2014") },
        { "1e400", QStringLiteral("\u2014") },
    };
    for (const auto& [typed, shown] : cases) {
        SCOPED_TRACE(typed);
        // The field is cleared and filled by key presses, because QLineEdit does not emit
        // textEdited when setText changes it.
        QTest::keyClick(v.inputField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(v.inputField(), Qt::Key_Backspace);
        QTest::keyClicks(v.inputField(), typed);
        // The text is stored as typed, even when it is not a number.
        EXPECT_EQ(defaults->stringValue("conv_input"), QString(typed));
        EXPECT_EQ(v.resultText(), shown);
        EXPECT_EQ(v.resultButton()->text(), shown);
    }
    // Tabs around the number count as spaces.
    defaults->setString("conv_input", "\t12\t");
    // No key was pressed here: the open view takes the new input from the settings.
    EXPECT_EQ(v.inputField()->text(), "\t12\t");
    EXPECT_EQ(v.resultText(), "7.4565");
    // Choosing the category also sets its default units, Celsius to Fahrenheit, so 100 becomes 100
    // × 9 / 5 + 32 = 212.
    v.select("Temp");
    defaults->setString("conv_input", "100");
    EXPECT_EQ(v.resultText(), "212");
}

TEST_F(ConverterViewTest, ChipsResetTheUnitsAndSwapExchangesThem)
{
    cacheRates();
    ConverterView& v = show();
    QTest::mouseClick(v.chip("Length"), Qt::LeftButton);
    EXPECT_EQ(v.categoryID(), "Length");
    EXPECT_EQ(std::pair(v.fromID(), v.toID()), std::pair(QString("km"), QString("mi")));
    EXPECT_EQ(v.fromPicker()->currentText(), "km");

    // setCurrentIndex does not emit activated, which QComboBox keeps for choices made by the user,
    // so the test emits it by hand.
    v.fromPicker()->setCurrentIndex(v.fromPicker()->findText("cm"));
    emit v.fromPicker()->activated(v.fromPicker()->currentIndex());
    EXPECT_EQ(v.fromID(), "cm");
    // Clicking the chip of the category already chosen still puts its default units back.
    QTest::mouseClick(v.chip("Length"), Qt::LeftButton);
    EXPECT_EQ(v.fromID(), "km");

    QTest::mouseClick(v.chip("Temp"), Qt::LeftButton);
    EXPECT_EQ(std::pair(v.fromID(), v.toID()), std::pair(C, F));
    QTest::mouseClick(v.chip("Money"), Qt::LeftButton);
    EXPECT_EQ(std::pair(v.fromID(), v.toID()), std::pair(QString("USD"), QString("EUR")));
    EXPECT_EQ(v.resultText(), "50");
    QTest::mouseClick(v.swapButton(), Qt::LeftButton);
    EXPECT_EQ(std::pair(v.fromID(), v.toID()), std::pair(QString("EUR"), QString("USD")));
    // Swapping exchanges the units only. The typed 100 stays and now counts as euros: 100 / 0.5 =
    // 200.
    EXPECT_EQ(v.inputField()->text(), "100");
    EXPECT_EQ(v.resultText(), "200");
    EXPECT_EQ(v.fromPicker()->currentText(), "EUR");
    // A fresh table: no chip or swap asked the sources for anything.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ConverterViewTest, CopyPutsTheShownNumberOnTheClipboard)
{
    defaults->setString("conv_category", "Data");
    defaults->setString("conv_from", "TB");
    defaults->setString("conv_to", "MB");
    defaults->setString("conv_input", "1.5");
    ConverterView& v = show();
    // A known text is put there first, so a copy that does nothing cannot pass on what an earlier
    // test left.
    QGuiApplication::clipboard()->setText("before");
    QTest::mouseClick(v.resultButton(), Qt::LeftButton);
    // Units are decimal, so 1.5 TB is 1,500,000 MB. The copy keeps the grouping commas, just as
    // shown.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1,500,000");
    EXPECT_EQ(v.resultButton()->text(), "Copied");
    ASSERT_TRUE(waitUntil([&] { return v.resultButton()->text() == "1,500,000"; }, 4000));

    v.inputField()->clear();
    QTest::keyClicks(v.inputField(), "lots");
    QGuiApplication::clipboard()->setText("before");
    // With no result to copy, the click leaves the clipboard alone and the button never turns to
    // "Copied".
    QTest::mouseClick(v.resultButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_EQ(v.resultButton()->text(), QStringLiteral("\u2014"));
}

// A stored unit no longer offered gives way to the first one; a stored currency without a rate
// stays, converting to nothing.
TEST_F(ConverterViewTest, AStoredUnitNoLongerListed)
{
    cacheRates();
    defaults->setString("conv_from", "XYZ");
    ConverterView& v = show();
    // The unknown code is listed among the cached ones, in its sorted place.
    EXPECT_EQ(items(v.fromPicker()), QStringList({ "CHF", "EUR", "USD", "XYZ" }));
    EXPECT_EQ(v.from()->id, "XYZ");
    EXPECT_EQ(v.fromPicker()->currentText(), "XYZ");
    EXPECT_EQ(v.resultText(), QStringLiteral("\u2014"));
    EXPECT_EQ(v.fromID(), "XYZ");

    defaults->setString("conv_category", "Length");
    defaults->setString("conv_from", "parsec");
    defaults->setString("conv_to", "mi");
    // Unlike a currency, an unknown length gives way to the first unit of its category.
    EXPECT_EQ(v.from()->id, "mm");
    EXPECT_EQ(v.fromPicker()->currentText(), "mm");
}

// Both strings are compared in full, so a changed id or name needs a change here.
TEST(ConverterToolTest, Entry)
{
    const AnyTool tool = ConverterTool::make();
    EXPECT_EQ(tool.id, "converter_tool");
    EXPECT_EQ(tool.name, "Unit Converter");
}
