#include "shell/ContentViewLogic.h"

#include <gtest/gtest.h>

namespace {

NotchTab tab(const QString& id, const QString& title = {})
{
    return { id, title.isEmpty() ? id : title, "house.fill", { id + "_tool" } };
}

QStringList ids(const QList<NotchTab>& tabs)
{
    QStringList out;
    for (const NotchTab& t : tabs)
        out << t.id;
    return out;
}

const QList<NotchTab> kTabs { tab("home", "Home"), tab("revenue", "Revenue"), tab("feedback", "Feedback"), tab("notes", "Notes") };

} // namespace

namespace Logic = ContentViewLogic;

TEST(ContentViewLogicTest, EnabledTabsTabBarAndShortcutLists)
{
    struct Row {
        QString disabled;
        QStringList enabled;
        QStringList bar;
    };
    const Row rows[] = {
        { "", { "home", "revenue", "feedback", "notes" }, { "home", "revenue", "notes", "settings" } },
        { "revenue,,nosuch", { "home", "feedback", "notes" }, { "home", "notes", "settings" } },
        // Pieces are not trimmed: " notes" names no tab.
        { "home, notes", { "revenue", "feedback", "notes" }, { "revenue", "notes", "settings" } },
        { "home,revenue,feedback,notes", {}, { "settings" } },
    };
    for (const Row& row : rows) {
        const QList<NotchTab> enabled = Logic::enabledTabs(kTabs, row.disabled);
        EXPECT_EQ(ids(enabled), row.enabled) << row.disabled.toStdString();
        EXPECT_EQ(ids(Logic::tabBarEntries(enabled)), row.bar) << row.disabled.toStdString();
        // Feedback keeps its shortcut although the bar has no button for it; settings has none.
        EXPECT_EQ(Logic::shortcutIDs(enabled), row.enabled);
    }
    const NotchTab settings = Logic::tabBarEntries({}).last();
    EXPECT_EQ(settings, (NotchTab { "settings", "Settings", "gearshape", {} }));
}

TEST(ContentViewLogicTest, SelectionRules)
{
    const QList<NotchTab> enabled = Logic::enabledTabs(kTabs, "revenue");
    struct Row {
        QString selected;
        QString valid;
    };
    const Row rows[] = {
        { "notes", "notes" },
        { "feedback", "feedback" },
        { "revenue", "home" },  // disabled: the first enabled tab
        { "nosuch", "home" },
        { "settings", "home" }, // the bar's settings entry is never a selection
    };
    for (const Row& row : rows)
        EXPECT_EQ(Logic::validSelection(row.selected, enabled), row.valid) << row.selected.toStdString();
    EXPECT_EQ(Logic::validSelection("notes", Logic::enabledTabs(kTabs, "home,notes")), "revenue");
    EXPECT_EQ(Logic::validSelection("notes", {}), "home");
}

TEST(ContentViewLogicTest, MovingWrapsAtTheEnds)
{
    const QStringList list { "home", "revenue", "notes" };
    struct Row {
        QString selected;
        int step;
        std::optional<QString> next;
    };
    const Row rows[] = {
        { "home", 1, "revenue" },
        { "notes", 1, "home" },
        { "home", -1, "notes" },
        { "revenue", -1, "home" },
        { "stocks", 1, std::nullopt },
        { "stocks", -1, std::nullopt },
    };
    for (const Row& row : rows)
        EXPECT_EQ(Logic::moved(row.selected, list, row.step), row.next) << row.selected.toStdString() << row.step;
    EXPECT_EQ(Logic::moved("home", {}, 1), std::nullopt);
    EXPECT_EQ(Logic::moved("home", { "home" }, -1), "home");
}

TEST(ContentViewLogicTest, HeaderTitle)
{
    struct Row {
        bool onboarded;
        QString selected;
        bool expanded;
        QString title;
    };
    const Row rows[] = {
        { false, "revenue", false, "Orvinta" },
        { false, "home", true, "Orvinta" },
        { true, "home", false, "Orvinta" },
        { true, "home", true, "Now Playing" },
        { true, "revenue", true, "Revenue" },
        { true, "feedback", false, "Feedback" },
        { true, "nosuch", false, "" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(Logic::stripTitle(row.onboarded, row.selected, row.expanded, kTabs), row.title) << row.selected.toStdString();
}

TEST(ContentViewLogicTest, TabBarVariantAndSizes)
{
    EXPECT_FALSE(Logic::tabBarScrolls(0));
    EXPECT_FALSE(Logic::tabBarScrolls(1));
    EXPECT_FALSE(Logic::tabBarScrolls(19)); // 608 / 19 is exactly 32
    EXPECT_TRUE(Logic::tabBarScrolls(20));
    EXPECT_TRUE(Logic::tabBarScrolls(29));

    EXPECT_EQ(Logic::panelSize(false, 1.0), QSizeF(640, 284));
    EXPECT_EQ(Logic::panelSize(true, 1.0), QSizeF(760, 520));
    EXPECT_EQ(Logic::panelSize(false, 0.85), QSizeF(544, 241.4));
    EXPECT_EQ(Logic::panelSize(true, 1.15), QSizeF(874, 598));
}
