// The to-do list in the real program's open panel on an X server with openbox, with and without a
// compositor: entries typed through XTest grow the list while the tab stays open, until it scrolls.
#include "PanelX11Fixture.h"
#include "productivity/TodoList.h"
#include "productivity/TodoRow.h"
#include "productivity/TodosStore.h"
#include "productivity/TodosView.h"
#include "support/TestEnvironment.h"
#include "support/X11Driver.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using testing::orvinta::centreOf;
using testing::orvinta::shown;
using testing::orvinta::waitUntil;

namespace {

class TodosX11Test : public testing::orvinta::PanelX11Test {
protected:
    // Every row the list holds stands whole inside its box.
    static bool allShownWhole(TodosView* view, int count)
    {
        const QList<TodoRow*> rows = view->rows();
        if (rows.size() != count)
            return false;
        const QRect box = view->listArea()->viewport()->rect();
        return std::all_of(rows.begin(), rows.end(), [&](TodoRow* row) { return row->isVisible() && box.contains(row->geometry()); });
    }
};

} // namespace

TEST_P(TodosX11Test, TheListGrowsWithItsItemsWhileTheTabIsOpen)
{
    TodosStore& store = TodosStore::shared();
    ASSERT_TRUE(waitUntil([&] { return store.isLoaded(); }));
    ASSERT_TRUE(store.items().isEmpty());
    ASSERT_TRUE(openPanel("todos", true));
    TodosView* view = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (view = shown<TodosView>()) != nullptr; }));
    EXPECT_EQ(view->emptyText()->text(), "Nothing to do");

    clickOn(centreOf(view->entry()));
    const QStringList titles { "Buy milk", "Call the bank", "Water the plants", "Book the dentist" };
    for (int n = 0; n < titles.size(); ++n) {
        hand.type(titles.at(n));
        hand.key(kReturn);
        ASSERT_TRUE(waitUntil([&] { return store.items().size() == n + 1; })) << titles.at(n).toStdString();
        EXPECT_TRUE(waitUntil([&] { return allShownWhole(view, n + 1); })) << "after " << n + 1 << " items";
    }
    EXPECT_EQ(view->summaryLabel()->text(), "4 to do");
    TodoList* list = view->listArea();
    EXPECT_EQ(list->height(), list->contentHeight()) << "no blank space below the rows";
    QStringList shownTitles;
    for (TodoRow* row : view->rows())
        shownTitles << row->titleLabel()->text();
    EXPECT_EQ(shownTitles, titles);

    // Past what fits, the box stops growing, at its limit or at the room the panel leaves it,
    // and the list scrolls: the entry line and the header stay in place, the tab itself does not
    // scroll.
    for (int n = 0; n < 8; ++n) {
        hand.type(QString("More %1").arg(n));
        hand.key(kReturn);
    }
    ASSERT_TRUE(waitUntil([&] { return store.items().size() == 12; }));
    EXPECT_TRUE(waitUntil([&] { return list->height() < list->contentHeight(); }));
    EXPECT_LE(list->height(), TodoList::kMaxHeight);
    QScrollArea* panelArea = nullptr;
    for (QWidget* w = view->parentWidget(); w && !panelArea; w = w->parentWidget())
        panelArea = qobject_cast<QScrollArea*>(w);
    ASSERT_NE(panelArea, nullptr);
    EXPECT_FALSE(panelArea->verticalScrollBar()->isVisible());
    QWidget* port = panelArea->viewport();
    for (QWidget* part : { static_cast<QWidget*>(view->entry()), static_cast<QWidget*>(view->summaryLabel()), static_cast<QWidget*>(list) })
        EXPECT_TRUE(port->rect().contains(QRect(part->mapTo(port, QPoint()), part->size()))) << part->metaObject()->className();

    // The wheel over the list scrolls the list, down to its last row.
    pointAt(centreOf(list));
    QScrollBar* bar = list->verticalScrollBar();
    for (int n = 0; n < 12 && bar->value() < bar->maximum(); ++n) {
        const int before = bar->value();
        hand.press(5);
        hand.release(5);
        EXPECT_TRUE(waitUntil([&] { return bar->value() > before; })) << "wheel turn " << n;
    }
    EXPECT_TRUE(waitUntil([&] { return view->rows().last()->titleLabel()->text() == "More 7"; }))
        << "scrolled to " << bar->value() << " of " << bar->maximum();
}

INSTANTIATE_TEST_SUITE_P(Compositor, TodosX11Test, ::testing::Bool(), testing::orvinta::compositorName);
