#include "media/AudioSymbolButton.h"
#include "productivity/TodosStore.h"
#include "productivity/TodosView.h"
#include "StoreTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace {

struct TodosViewTest : testing::orvinta::StoreFixture {
    std::unique_ptr<TodosStore> store = std::make_unique<TodosStore>(path("todos.json"));
    std::unique_ptr<TodosView> view;

    TodosView& open()
    {
        view = std::make_unique<TodosView>(*store, *defaults);
        view->resize(600, 300);
        view->show();
        return *view;
    }

    void enter(const QString& text)
    {
        view->entry()->setFocus();
        view->entry()->setText(text);
        QTest::keyClick(view->entry(), Qt::Key_Return);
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

} // namespace
