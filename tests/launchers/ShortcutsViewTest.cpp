/*
 * Shows the shortcuts view over a service with a stub helper and checks its cells, labels and
 * buttons. The tests never load the first listing themselves: showing the view starts it, and the
 * opening function waits until it is done. From there they type, click or reload and compare the
 * widgets with the service's state. Each test declares the service before the view that refers to
 * it, so the view is destroyed first.
 */
#include "ShortcutsTestSupport.h"
#include "launchers/ShortcutsService.h"
#include "launchers/ShortcutsView.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testing::orvinta::waitUntil;
using testing::orvinta::writeScript;

namespace {

class ShortcutsViewTest : public ::testing::Test {
protected:
    // A helper whose list prints the given lines and whose runs take a moment.
    std::unique_ptr<ShortcutsService> service(const QStringList& names)
    {
        // Names go into the script between single quotes, which keeps spaces intact but means that
        // a name here must not contain a single quote.
        QByteArray list;
        for (const QString& n : names)
            list += "echo '" + n.toUtf8() + "'\n";
        // Any call other than list sleeps for 0.6 seconds, long enough for a test to look at the
        // view during a run.
        return std::make_unique<ShortcutsService>(
            writeScript(dir.filePath("helper"), "if [ \"$1\" = list ]; then\n" + list + "else sleep 0.6; fi"));
    }
    std::unique_ptr<ShortcutsView> open(ShortcutsService& s)
    {
        auto view = std::make_unique<ShortcutsView>(s);
        view->resize(420, 320);
        view->show();
        // This wait counts on show having set the loading state already; if loading began later,
        // it would end at once with no names.
        EXPECT_TRUE(waitUntil([&] { return !s.loading(); }, 10000));
        return view;
    }

    QTemporaryDir dir;
};

TEST_F(ShortcutsViewTest, ListsOnAppearanceAndFilters)
{
    auto s = service({ "Make a PDF", "pdf maker", "Make GIF" });
    auto view = open(*s);
    ASSERT_EQ(view->cells().size(), 3);
    // Three cells fill one row, which is 32 high.
    EXPECT_EQ(view->grid()->height(), 32);
    EXPECT_EQ(view->cells()[0]->accessibleName(), "Make a PDF");

    QTest::keyClicks(view->searchField(), "  make  pdf ");
    ASSERT_EQ(view->cells().size(), 2);
    EXPECT_EQ(view->cells()[1]->accessibleName(), "pdf maker");

    // The query looks like markup on purpose. A label left to detect the format itself could take
    // it for rich text and hide the tag, so plain text is required.
    view->searchField()->setText("<i>none");
    EXPECT_TRUE(view->cells().isEmpty());
    EXPECT_FALSE(view->grid()->isVisible());
    EXPECT_TRUE(view->emptyLabel()->isVisible());
    EXPECT_EQ(view->emptyLabel()->text(), "Nothing matches \u201C<i>none\u201D.");
    EXPECT_EQ(view->emptyLabel()->textFormat(), Qt::PlainText);
}

TEST_F(ShortcutsViewTest, NinetyFiveNamesShowNinetyCellsInAScrollingGrid)
{
    QStringList names;
    // Numbers are padded to two digits, so order by name equals order by number and the ninetieth
    // cell is Shortcut 89.
    for (int i = 0; i < 95; ++i)
        names << QString("Shortcut %1").arg(i, 2, 10, QChar('0'));
    auto s = service(names);
    auto view = open(*s);
    // The last five names get no cell until a search narrows the list, while the height stops at
    // its limit of 130.
    EXPECT_EQ(view->cells().size(), 90);
    EXPECT_EQ(view->cells().last()->accessibleName(), "Shortcut 89");
    EXPECT_EQ(view->grid()->height(), 130);
}

TEST_F(ShortcutsViewTest, ClickRunsOneAndDisablesEveryCellUntilItEnds)
{
    auto s = service({ "Backup", "Other" });
    auto view = open(*s);
    view->cell("Backup")->click();
    // The click starts the run within the call, so the state and the disabled cells can be checked
    // without waiting.
    EXPECT_EQ(s->running(), "Backup");
    EXPECT_FALSE(view->cell("Other")->isEnabled());
    view->cell("Other")->click(); // disabled: nothing happens
    EXPECT_EQ(s->running(), "Backup");
    // The label is hidden while there is no status to show, as during a run.
    EXPECT_FALSE(view->statusLabel()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !s->running(); }, 10000));
    EXPECT_TRUE(view->cell("Other")->isEnabled());
    EXPECT_TRUE(view->statusLabel()->isVisible());
    EXPECT_EQ(view->statusLabel()->text(), "Ran \u201CBackup\u201D");
}

TEST_F(ShortcutsViewTest, EmptyAndMissingHelperTexts)
{
    auto s = service({});
    auto view = open(*s);
    EXPECT_EQ(view->emptyLabel()->text(), "No shortcuts found. Make one as an executable script in "
            + ShortcutsService::folderText() + " and it shows up here.");
    EXPECT_FALSE(view->statusLabel()->isVisible());

    // Nothing exists at this path, so the listing fails as soon as the view is shown. The status
    // tells why, and the text for an empty list still appears beside it.
    ShortcutsService missing(dir.filePath("nothing-here"));
    auto second = open(missing);
    EXPECT_TRUE(second->statusLabel()->isVisible());
    EXPECT_EQ(second->statusLabel()->text(), "The shortcuts helper isn't installed.");
    EXPECT_TRUE(second->emptyLabel()->text().startsWith("No shortcuts found."));
}

TEST_F(ShortcutsViewTest, ReloadButtonListsAgainAndShowsLoadingWhileEmpty)
{
    auto s = service({ "A" });
    auto view = open(*s);
    EXPECT_EQ(view->reloadButton()->toolTip(), "Reload");
    EXPECT_EQ(view->reloadButton()->accessibleName(), "Reload shortcuts");
    // The search hides the only cell, so the empty label is in use although the service still
    // holds a name. During the reload it must say so instead of reporting no match.
    view->searchField()->setText("zzz");
    view->reloadButton()->click();
    EXPECT_TRUE(s->loading());
    EXPECT_EQ(view->emptyLabel()->text(), "Loading\u2026");
    ASSERT_TRUE(waitUntil([&] { return !s->loading(); }, 10000));
    // The search text outlives the reload and is applied to the new names.
    EXPECT_EQ(view->emptyLabel()->text(), "Nothing matches \u201Czzz\u201D.");
}

} // namespace
