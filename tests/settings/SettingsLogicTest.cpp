#include "app/TabCatalog.h"
#include "platform/Defaults.h"
#include "settings/DisplayPictureLogic.h"
#include "settings/SettingsPage.h"
#include "settings/ToolsSettingsLogic.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace Tools = ToolsSettingsLogic;
namespace Picture = DisplayPictureLogic;

namespace {

QList<NotchTab> tabs(const QStringList& ids)
{
    QList<NotchTab> out;
    for (const QString& id : ids)
        out << NotchTab { id, id.toUpper(), "circle", {} };
    return out;
}

} // namespace

TEST(SettingsPageTest, RawValuesAreExactAndUnknownTextReadsAsGeneral)
{
    QStringList raws;
    for (SettingsPage page : SettingsPages::allCases()) {
        raws << SettingsPages::toRaw(page);
        EXPECT_EQ(SettingsPages::fromRaw(SettingsPages::toRaw(page)), page);
    }
    EXPECT_EQ(raws, QStringList({ "general", "display", "appearance", "tabs", "about" }));
    for (const char* bad : { "General", " tabs", "", "settings" })
        EXPECT_FALSE(SettingsPages::fromRaw(QString::fromLatin1(bad))) << bad;

    platform::Defaults d(testing::orvinta::homeDir() + "/page.json");
    EXPECT_EQ(SettingsPages::stored(d), SettingsPage::General);
    d.setString("settings_page", "Tabs");
    EXPECT_EQ(SettingsPages::stored(d), SettingsPage::General);
    SettingsPages::store(d, SettingsPage::Tabs);
    EXPECT_EQ(d.stringValue("settings_page", ""), "tabs");
    EXPECT_EQ(SettingsPages::stored(d), SettingsPage::Tabs);
}

TEST(ToolsSettingsLogicTest, SwitchingRewritesTheDisabledListSorted)
{
    struct Row {
        QString raw;
        QString id;
        bool inNotch;
        QString written;
    };
    const Row rows[] = {
        // Hand-edited order comes back sorted; repeats and empty pieces go.
        { "links,capture,,links", "notes", false, "capture,links,notes" },
        { "links,capture", "links", true, "capture" },
        // A piece with a blank names no tab and is kept as it stands, sorted before letters.
        { "capture, links", "notes", false, " links,capture,notes" },
        // Ids of no tab (the assistant where it cannot run) stay.
        { "ask,zzz", "home", false, "ask,home,zzz" },
        { "home", "home", true, "" },
        { "", "home", true, "" },
    };
    for (const Row& r : rows)
        EXPECT_EQ(Tools::withTab(r.raw, r.id, r.inNotch), r.written) << r.raw.toStdString();
    EXPECT_TRUE(Tools::disabled("capture, links").contains(" links"));
    EXPECT_FALSE(Tools::disabled("capture, links").contains("links"));
}

TEST(ToolsSettingsLogicTest, ListsFollowOrderAndDisabledSet)
{
    const QList<NotchTab> defaults = tabs({ "home", "notes", "links", "stocks", "files" });
    struct Row {
        QString order;
        QString disabled;
        QStringList inNotch;
        QStringList more;
    };
    const Row rows[] = {
        { "", "files,links", { "home", "notes", "stocks" }, { "links", "files" } },
        { " stocks ,nosuch,stocks,files", "files,links", { "stocks", "home", "notes" }, { "files", "links" } },
        { "", "", { "home", "notes", "links", "stocks", "files" }, {} },
        { "", "files,home,links,notes,stocks", {}, { "home", "notes", "links", "stocks", "files" } },
        { "", "capture, notes", { "home", "notes", "links", "stocks", "files" }, {} },
    };
    for (const Row& r : rows) {
        const QList<NotchTab> ordered = Tools::ordered(defaults, r.order);
        EXPECT_EQ(ordered.size(), defaults.size());
        const QSet<QString> off = Tools::disabled(r.disabled);
        EXPECT_EQ(Tools::ids(Tools::inNotch(ordered, off)), r.inNotch) << r.order.toStdString();
        EXPECT_EQ(Tools::ids(Tools::moreTools(ordered, off)), r.more) << r.order.toStdString();
    }
}

TEST(ToolsSettingsLogicTest, MovesRewriteTheWholeOrder)
{
    const QStringList in { "a", "b", "c", "d" };
    const QStringList more { "x", "y" };
    struct Row {
        QList<int> offsets;
        int destination;
        QString order;
    };
    const Row rows[] = {
        { { 0 }, 2, "b,a,c,d,x,y" }, // down one place: ends at destination - 1
        { { 3 }, 0, "d,a,b,c,x,y" }, // last to the top
        { { 0 }, 4, "b,c,d,a,x,y" }, // first to the end
        { { 2 }, 2, "a,b,c,d,x,y" }, // onto itself
        { { 1 }, 99, "a,c,d,b,x,y" }, // a drop past the end is clamped
        { { 1, 3 }, 0, "b,d,a,c,x,y" }, // several rows land together, in their order
        { { 3, 0 }, 2, "b,a,d,c,x,y" },
        { { 0, 0 }, 2, "b,a,c,d,x,y" }, // a repeated offset moves its row once
        { { -1, 7 }, 0, "a,b,c,d,x,y" }, // offsets outside the list are skipped
    };
    for (const Row& r : rows)
        EXPECT_EQ(Tools::moveInNotch(in, more, r.offsets, r.destination), r.order) << r.destination;
    EXPECT_EQ(Tools::moveInNotch({}, more, { 0 }, 0), "x,y");
}

TEST(ToolsSettingsLogicTest, MoveUpAndDownStopAtTheEnds)
{
    struct Row {
        std::optional<int> index;
        int count;
        bool up, down;
        QString afterUp, afterDown;
    };
    const QStringList in { "a", "b", "c" };
    const Row rows[] = {
        { 0, 3, false, true, "", "b,a,c" },
        { 1, 3, true, true, "b,a,c", "a,c,b" },
        { 2, 3, true, false, "a,c,b", "" },
        { std::nullopt, 3, false, false, "", "" }, // a row of "More tools"
        { 0, 1, false, false, "", "" }, // a list with one tab
    };
    for (const Row& r : rows) {
        const auto up = Tools::moveUp(r.index);
        const auto down = Tools::moveDown(r.index, r.count);
        EXPECT_EQ(up.has_value(), r.up);
        EXPECT_EQ(down.has_value(), r.down);
        if (up) {
            EXPECT_EQ(Tools::moveInNotch(in, {}, { up->offset }, up->destination), r.afterUp);
        }
        if (down) {
            EXPECT_EQ(Tools::moveInNotch(in, {}, { down->offset }, down->destination), r.afterDown);
        }
    }
}

TEST(ToolsSettingsLogicTest, RestoreIsEnabledOnlyAwayFromTheDefaults)
{
    const QString def = TabCatalog::defaultDisabledRaw();
    const QString explicitOrder = Tools::ids(TabCatalog::defaultTabs()).join(",");
    struct Row {
        QString order;
        QString disabled;
        bool enabled;
    };
    const Row rows[] = {
        { "", def, false },
        { explicitOrder, def, true }, // spelled-out default order still counts as changed
        { "", def + ",", true }, // compared as text
        { "", "", true },
        { "home", def, true },
    };
    for (const Row& r : rows)
        EXPECT_EQ(Tools::restoreEnabled(r.order, r.disabled), r.enabled) << r.order.toStdString() << "|" << r.disabled.toStdString();
}

TEST(DisplayPictureLogicTest, PicturesFitAndStackByTopEdge)
{
    // One built-in screen.
    const auto one = Picture::picture({ QRectF(0, 0, 1512, 982) });
    EXPECT_DOUBLE_EQ(one.scale, 110.0 / 982);
    EXPECT_NEAR(one.size.width(), 169.4, 0.1);
    EXPECT_DOUBLE_EQ(one.size.height(), 128);
    ASSERT_EQ(one.tiles.size(), 1);
    EXPECT_EQ(one.tiles[0].topLeft(), QPointF(0, 0));
    EXPECT_EQ(one.tiles[0].size(), one.size);

    // Side by side, the second 200 points higher: it is drawn 200 * scale higher.
    const auto two = Picture::picture({ QRectF(0, 0, 1512, 982), QRectF(1512, 200, 1920, 1080) });
    EXPECT_EQ(two.bounds, QRectF(0, 0, 3432, 1280));
    EXPECT_DOUBLE_EQ(two.scale, std::min(300.0 / 3432, 110.0 / 1280));
    EXPECT_DOUBLE_EQ(two.size.height(), 1280 * two.scale + 18);
    EXPECT_NEAR(two.tiles[0].y() - two.tiles[1].y(), (200 + 1080 - 982) * two.scale, 1e-9);
    EXPECT_DOUBLE_EQ(two.tiles[1].y(), 0);
    EXPECT_DOUBLE_EQ(two.tiles[1].x(), 1512 * two.scale);
    EXPECT_NEAR(two.tiles[0].bottom(), two.size.height(), 1e-9); // the lower screen reaches the bottom

    // No screen: an empty picture with only its name room.
    const auto none = Picture::picture({});
    EXPECT_TRUE(none.tiles.isEmpty());
    EXPECT_EQ(none.size, QSizeF(0, 18));
}

TEST(DisplayPictureLogicTest, ClicksNeverStoreAutoSoSelectionFollowsTheChoice)
{
    struct Row {
        QString choice, name;
        bool automatic, selected;
    };
    const Row rows[] = {
        { "auto", "Built-in", true, true },
        { "auto", "External", false, false },
        { "External", "External", false, true },
        { "External", "Built-in", true, false },
        { "external", "External", false, false },
    };
    for (const Row& r : rows)
        EXPECT_EQ(Picture::selected(r.choice, r.name, r.automatic), r.selected);
}
