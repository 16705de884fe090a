#include "ai_usage/OpenRouterLogic.h"
#include "ai_usage/PriceList.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

TEST(PriceListTest, RatesTryThePlainNameThenTheProviderPrefixes)
{
    const auto list = PriceList::parse(R"({
        "gpt-5": {"input_cost_per_token": 1.25e-6, "output_cost_per_token": 1e-5, "cache_read_input_token_cost": 1.25e-7},
        "openai/gpt-5": {"input_cost_per_token": 9, "output_cost_per_token": 9},
        "half": {"input_cost_per_token": 1},
        "azure/half": {"input_cost_per_token": 2, "output_cost_per_token": 3},
        "openai/only-openai": {"input_cost_per_token": 4, "output_cost_per_token": 5},
        "text": {"input_cost_per_token": "1", "output_cost_per_token": 1},
        "odd": 3})");
    struct Case {
        const char* model;
        std::optional<ModelRates> rates;
    };
    const Case cases[] { { "GPT-5", ModelRates { 1.25e-6, 1.25e-7, 1e-5 } }, { "half", ModelRates { 2, 2, 3 } },
        { "only-openai", ModelRates { 4, 4, 5 } }, { "text", std::nullopt }, { "odd", std::nullopt }, { "missing", std::nullopt } };
    ASSERT_TRUE(list);
    EXPECT_EQ(list->entries, 7);
    for (const Case& c : cases)
        EXPECT_EQ(PriceList::rates(c.model, *list), c.rates) << c.model;
    EXPECT_EQ(PriceList::feedURL().scheme(), "https");
    // Only a JSON object is a list.
    for (const char* bad : { "[1]", "<html></html>", "", "{\"a\":" })
        EXPECT_EQ(PriceList::parse(bad), std::nullopt) << bad;
    EXPECT_EQ(PriceList::parse("{}")->entries, 0);
}

TEST(OpenRouterLogicTest, Parse)
{
    const auto parse = [](const char* json) { return OpenRouterLogic::parse(QJsonDocument::fromJson(json).object()); };
    EXPECT_EQ(parse(R"({"data":{"label":"sk-or-v1-abc","usage":12.5,"limit":null,"limit_remaining":7,"usage_daily":1,"usage_weekly":2,"usage_monthly":3,"is_free_tier":true}})"),
        (OpenRouterKeyInfo { "sk-or-v1-abc", 12.5, std::nullopt, 7, 1, 2, 3, true }));
    EXPECT_EQ(parse(R"({"data":{"usage":0}})"), (OpenRouterKeyInfo { std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false }));
    EXPECT_EQ(parse(R"({"data":{"usage":"12"}})"), std::nullopt);
    EXPECT_EQ(parse(R"({"data":{"label":5,"usage":1,"limit":"10","is_free_tier":"yes"}})"), (OpenRouterKeyInfo { std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false }));
    EXPECT_EQ(parse(R"({"error":{"code":500}})"), std::nullopt);
    EXPECT_EQ(parse(R"({"data":[1]})"), std::nullopt);
}

} // namespace
