/*
 * Checks the shortcut list's pure functions with tables of inputs and results: turning helper
 * output into names, narrowing names by a query and sizing the grid. No process or widget is
 * needed.
 */
#include "launchers/ShortcutsLogic.h"

#include <gtest/gtest.h>

namespace {

TEST(ShortcutsLogicTest, ParseTrimsAndDropsEmptyLinesAndRepeats)
{
    struct Case {
        const char* output;
        QStringList names;
    };
    // The first row yields A, an empty line, B and A again; the blank goes, and the second A is
    // dropped with the first keeping its place.
    const Case cases[] = {
        { "A\n\n  B \t\nA\n", { "A", "B" } },
        { "", {} },
        { "\n \t \n", {} },
        { "One\r\nTwo\rThree\u2028Four", { "One", "Two", "Three", "Four" } },
        { "a\nA\n", { "a", "A" } }, // repeats are exact, case counts
        { "  Make a PDF  ", { "Make a PDF" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(ShortcutsLogic::parse(QString::fromUtf8(c.output)), c.names);
    }
}

TEST(ShortcutsLogicTest, FilterMatchesEveryWordAnywhereInAnyCase)
{
    const QStringList names { "Make a PDF", "pdf maker", "Make GIF", "Résumé" };
    struct Case {
        const char* query;
        QStringList kept;
    };
    // Words are matched separately, so "Make PDF" keeps "pdf maker" despite the order, and drops
    // "Make GIF", which lacks one word.
    const Case cases[] = {
        { "  Make   PDF ", { "Make a PDF", "pdf maker" } },
        { "", names },
        { "   ", names },
        { "gif", { "Make GIF" } },
        { "RÉSUMÉ", { "Résumé" } },
        { "ake", { "Make a PDF", "pdf maker", "Make GIF" } },
        { "zzz", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(ShortcutsLogic::filter(names, QString::fromUtf8(c.query)), c.kept);
    }
}

TEST(ShortcutsLogicTest, GridHeight)
{
    // The values fit three cells to a row and 40 for each row less 8, capped at 130. Seven names
    // take three rows, 112; ten would need 152 and get 130. No names still take one row.
    const std::pair<int, int> cases[] = { { 0, 32 }, { 1, 32 }, { 3, 32 }, { 4, 72 }, { 6, 72 }, { 7, 112 },
        { 9, 112 }, { 10, 130 }, { 95, 130 } };
    for (const auto& [count, height] : cases)
        EXPECT_EQ(ShortcutsLogic::gridHeight(count), height) << count;
}

} // namespace
