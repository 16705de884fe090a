#include "media/AudioSymbolButton.h"
#include "productivity/TodoList.h"
#include "productivity/TodoLogic.h"
#include "productivity/TodoRow.h"
#include "productivity/TodosStore.h"
#include "productivity/TodosView.h"
#include "StoreTestSupport.h"
#include "support/TestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

struct TodosViewTest : testing::orvinta::StoreFixture {
    std::unique_ptr<TodosStore> store = std::make_unique<TodosStore>(path("todos.json"));
    std::unique_ptr<TodosView> view;

    TodosView& open()
    {
        EXPECT_TRUE(testing::orvinta::waitUntil([&] { return store->isLoaded(); }));
        view = std::make_unique<TodosView>(*store, *defaults);
        view->resize(600, 300);
        view->show();
        return *view;
    }

    // Typed and entered; the list then lays out, as before the user sees it.
    void enter(const QString& text)
    {
        view->entry()->setFocus();
        view->entry()->setText(text);
        QTest::keyClick(view->entry(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    QStringList shownTitles() const
    {
        QCoreApplication::processEvents();
        QStringList out;
        for (TodoRow* row : view->rows())
            out << row->titleLabel()->text();
        return out;
    }
};

TEST_F(TodosViewTest, ReturnAddsTheEntryAndEmptiesTheLine)
{
    open();
    EXPECT_TRUE(view->emptyState()->isVisible());
    enter("   ");
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_TRUE(view->entry()->text().isEmpty());

    enter("Buy milk");
    enter("Call mum");
    enter("!Pay rent");
    EXPECT_TRUE(view->entry()->text().isEmpty());
    EXPECT_FALSE(view->emptyState()->isVisible());
    EXPECT_TRUE(view->listArea()->isVisible());
    EXPECT_EQ(shownTitles(), QStringList({ "Pay rent", "Buy milk", "Call mum" }));
    EXPECT_EQ(view->summaryLabel()->text(), "3 to do");
}

TEST_F(TodosViewTest, AnUnsentEntrySurvivesANewView)
{
    open();
    QTest::keyClicks(view->entry(), "half typed");
    EXPECT_EQ(defaults->stringValue("todo_draft", ""), "half typed");
    view.reset();
    open();
    EXPECT_EQ(view->entry()->text(), "half typed");
}

TEST_F(TodosViewTest, RowsTickStarAndDelete)
{
    open();
    enter("one");
    enter("two");
    EXPECT_FALSE(view->clearDoneButton()->isVisible());

    QTest::mouseClick(view->rows().at(0)->tickButton(), Qt::LeftButton);
    EXPECT_EQ(shownTitles(), QStringList({ "two", "one" }));
    TodoRow* done = view->rows().at(1);
    EXPECT_TRUE(done->titleLabel()->font().strikeOut());
    EXPECT_EQ(done->tickButton()->accessibleName(), "Mark as not done");
    EXPECT_TRUE(view->clearDoneButton()->isVisible());

    clock->advance(1000);
    QTest::mouseClick(view->rows().at(0)->tickButton(), Qt::LeftButton);
    EXPECT_EQ(view->summaryLabel()->text(), "All done");
    EXPECT_EQ(shownTitles(), QStringList({ "two", "one" })) << "latest finished first";

    QTest::mouseClick(view->rows().at(1)->starButton(), Qt::LeftButton);
    EXPECT_EQ(view->rows().at(1)->starButton()->accessibleName(), "Remove star");
    QTest::mouseClick(view->rows().at(0)->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(shownTitles(), QStringList({ "one" }));
    QTest::mouseClick(view->clearDoneButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->emptyState()->isVisible());
}

TEST_F(TodosViewTest, ALongTitleIsCutAfterTwoLines)
{
    open();
    enter(QStringLiteral("word ").repeated(40));
    TodoRow* row = view->rows().first();
    const int line = QFontMetrics(row->titleLabel()->font()).lineSpacing();
    EXPECT_LE(row->titleLabel()->height(), 2 * line);
}

// While the file is read the tab says so, rather than that there is nothing to do.
TEST_F(TodosViewTest, TheEmptyStateSaysWhileTheListLoads)
{
    write("todos.json", "[]");
    store = std::make_unique<TodosStore>(path("todos.json"));
    view = std::make_unique<TodosView>(*store, *defaults);
    EXPECT_EQ(view->emptyText()->text(), "Loading…");
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return store->isLoaded(); }));
    EXPECT_EQ(view->emptyText()->text(), "Nothing to do");
}

// Every row the list shows stands whole inside its box, and the box ends with the last one.
TEST_F(TodosViewTest, TheListGrowsWithItsItemsUpToItsLimit)
{
    open();
    for (int n = 1; n <= 12; ++n) {
        enter(QString("Item %1").arg(n));
        QCoreApplication::processEvents();
        TodoList* list = view->listArea();
        EXPECT_EQ(list->height(), std::min(list->contentHeight(), TodoList::kMaxHeight)) << n << " items";
        if (list->contentHeight() > TodoList::kMaxHeight)
            continue;
        ASSERT_EQ(view->rows().size(), n);
        for (TodoRow* row : view->rows())
            EXPECT_TRUE(list->viewport()->rect().contains(row->geometry())) << row->titleLabel()->text().toStdString();
    }
    EXPECT_EQ(view->listArea()->height(), TodoList::kMaxHeight);
}

// Ten thousand to-dos: the tab opens on the first rows of the display order, scrolls to the
// last, and a new entry shows at its place.
TEST_F(TodosViewTest, TenThousandItemsOpenScrollAndTakeANewOne)
{
    QList<TodoItem> items;
    for (int i = 0; i < 10000; ++i) {
        const bool done = i % 4 == 0;
        items.append({ QUuid::createUuid(), QString("Task %1").arg(i), i % 9 == 0, done, clock->now(),
            done ? std::optional<QDateTime>(clock->now().addSecs(-i)) : std::nullopt });
    }
    items[5].title = QStringLiteral("a long title that wraps ").repeated(6);
    write("todos.json", TodoItem::encode(items).toJson(QJsonDocument::Compact));
    store = std::make_unique<TodosStore>(path("todos.json"));
    open();
    const QList<TodoItem> ordered = TodoLogic::ordered(items);
    const auto titlesFrom = [&](qsizetype first, qsizetype count) {
        QStringList out;
        for (qsizetype i = first; i < first + count && i < ordered.size(); ++i)
            out << ordered.at(i).title;
        return out;
    };
    QStringList titles = shownTitles();
    ASSERT_FALSE(titles.isEmpty());
    EXPECT_LT(titles.size(), 20) << "only the rows in sight are made";
    EXPECT_EQ(titles, titlesFrom(0, titles.size()));
    EXPECT_EQ(view->listArea()->height(), TodoList::kMaxHeight);
    EXPECT_EQ(view->summaryLabel()->text(), "7500 to do");

    QScrollBar* bar = view->listArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    titles = shownTitles();
    EXPECT_EQ(titles.last(), ordered.last().title);
    EXPECT_EQ(titles, titlesFrom(ordered.size() - titles.size(), titles.size()));

    // A new open item goes after the open ones, before the first done one.
    enter("The new one");
    ASSERT_EQ(store->items().size(), 10001);
    const QList<TodoItem> now = TodoLogic::ordered(store->items());
    const qsizetype at = std::find_if(now.begin(), now.end(), [](const TodoItem& i) { return i.title == "The new one"; }) - now.begin();
    EXPECT_EQ(at, 7500);
    bar->setValue(0);
    for (int guard = 0; guard < 10000 && !shownTitles().contains("The new one"); ++guard)
        bar->setValue(bar->value() + bar->pageStep());
    titles = shownTitles();
    ASSERT_TRUE(titles.contains("The new one"));
    QStringList expected;
    for (qsizetype i = at - titles.indexOf("The new one"); expected.size() < titles.size(); ++i)
        expected << now.at(i).title;
    EXPECT_EQ(titles, expected);
}

} // namespace
