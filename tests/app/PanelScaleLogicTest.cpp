#include "app/PanelScaleLogic.h"

#include <gtest/gtest.h>

namespace {

using Map = QMap<QString, PanelScale>;
constexpr auto Small = PanelScale::Small;
constexpr auto Regular = PanelScale::Regular;
constexpr auto Large = PanelScale::Large;

} // namespace

TEST(PanelScaleTest, RawValuesAndFactors)
{
    EXPECT_EQ(PanelScales::allCases(), QList<PanelScale>({ Small, Regular, Large }));
    EXPECT_DOUBLE_EQ(PanelScales::factor(Small), 0.85);
    EXPECT_DOUBLE_EQ(PanelScales::factor(Regular), 1.0);
    EXPECT_DOUBLE_EQ(PanelScales::factor(Large), 1.15);
    for (PanelScale s : PanelScales::allCases())
        EXPECT_EQ(PanelScales::fromRaw(PanelScales::toRaw(s)), s);
    EXPECT_EQ(PanelScales::fromRaw("Small"), std::nullopt);
    EXPECT_EQ(PanelScales::fromRaw(" large"), std::nullopt);
}

TEST(PanelScaleLogicTest, ParseTable)
{
    struct Row {
        QString text;
        Map parsed;
    };
    const Row rows[] = {
        { "", {} },
        { "A=small;B=large", { { "A", Small }, { "B", Large } } },
        { ";;A=small;;", { { "A", Small } } },
        // Sizes are matched exactly: capitals, blanks and unknown words are ignored.
        { "A=Small;B= large;C=huge;D=large ", {} },
        // Pieces without a name, without a size or without "=" are skipped.
        { "=small;A=;B;C", {} },
        // The last valid entry for a name wins; an invalid later one does not undo it.
        { "A=small;A=large;A=Medium", { { "A", Large } } },
        // The name ends at the first "=", so a name holding "=" never parses.
        { "HDMI=1=small", {} },
        { "Built-in Retina Display=regular", { { "Built-in Retina Display", Regular } } },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        EXPECT_EQ(PanelScaleLogic::parse(r.text), r.parsed);
    }
}

TEST(PanelScaleLogicTest, SerializeSortsAndDropsRegular)
{
    EXPECT_EQ(PanelScaleLogic::serialize({ { "B", Large }, { "A", Small }, { "C", Regular } }), "A=small;B=large");
    EXPECT_EQ(PanelScaleLogic::serialize({ { "C", Regular } }), "");
    EXPECT_EQ(PanelScaleLogic::serialize({}), "");
}

TEST(PanelScaleLogicTest, ScaleForDisplayTable)
{
    const QString text = "DP-1=large;eDP-1=small";
    struct Row {
        QString name;
        QString text;
        PanelScale expected;
    };
    const Row rows[] = {
        { "DP-1", text, Large },
        { "eDP-1", text, Small },
        { "HDMI-1", text, Regular },
        { "dp-1", text, Regular },
        { "DP-1 ", text, Regular },
        { " DP-1", text, Regular },
        { "DP-1", "", Regular },
        { "DP-1", "DP-1=small;DP-1=large", Large },
        { "DP-1", "DP-1=Large", Regular },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE((r.name + " in " + r.text).toStdString());
        EXPECT_EQ(PanelScaleLogic::scale(r.name, r.text), r.expected);
    }
}

TEST(PanelScaleLogicTest, NamesWithSeparatorsCannotKeepASize)
{
    const QString text = PanelScaleLogic::serialize({ { "Left=Screen", Large }, { "Dock;Monitor", Small } });
    // "=" in a name: the entry is lost on reading.
    EXPECT_EQ(PanelScaleLogic::scale("Left=Screen", text), Regular);
    // ";" in a name: only the part after the last ";" is read back as a name.
    EXPECT_EQ(PanelScaleLogic::scale("Dock;Monitor", text), Regular);
    EXPECT_EQ(PanelScaleLogic::scale("Monitor", text), Small);
    EXPECT_EQ(PanelScaleLogic::parse(text), Map({ { "Monitor", Small } }));
}
