#include "media/AudioSymbolButton.h"
#include "platform/Background.h"
#include "productivity/NoteList.h"
#include "productivity/NotesStore.h"
#include "productivity/NotesView.h"
#include "StoreTestSupport.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

namespace {

struct NotesViewTest : testing::orvinta::StoreFixture {
    std::unique_ptr<NotesStore> store;
    std::unique_ptr<NotesView> view;

    void open(const QByteArray& file = {})
    {
        if (!file.isEmpty())
            write("notes.json", file);
        store = std::make_unique<NotesStore>(path("notes.json"), *defaults);
        ASSERT_TRUE(testing::orvinta::waitUntil([&] { return store->isLoaded(); }));
        view = std::make_unique<NotesView>(*store);
        view->resize(600, 260);
        view->show();
    }

    void clickRow(qsizetype index)
    {
        QTest::mouseClick(view->list(), Qt::LeftButton, {}, view->list()->rowRect(index).center());
    }

    void type(const QString& text)
    {
        view->editor()->setFocus();
        view->editor()->moveCursor(QTextCursor::End);
        view->editor()->insertPlainText(text);
    }

    QString bodyOf(const QString& prefix) const
    {
        for (const Note& n : store->notes()) {
            if (n.body.startsWith(prefix))
                return n.body;
        }
        return {};
    }
};

const QByteArray kThree = R"([
    {"id":"00000000-0000-4000-8000-00000000000A","body":"Alpha","updated":300},
    {"id":"00000000-0000-4000-8000-00000000000B","body":"Bravo","updated":200},
    {"id":"00000000-0000-4000-8000-00000000000C","body":"Charlie","updated":100}
])";

// While the file is read the list says so, rather than that there are no notes.
TEST_F(NotesViewTest, TheListSaysWhileTheNotesLoad)
{
    write("notes.json", kThree);
    store = std::make_unique<NotesStore>(path("notes.json"), *defaults);
    view = std::make_unique<NotesView>(*store);
    EXPECT_EQ(view->emptyListLabel()->text(), "Loading…");
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return store->isLoaded(); }));
    EXPECT_EQ(view->list()->rows().size(), 3);
    EXPECT_EQ(view->editor()->toPlainText(), "Alpha") << "the newest note is shown once loaded";
}

TEST_F(NotesViewTest, FirstStartOffersANewNote)
{
    open();
    EXPECT_TRUE(view->emptyListLabel()->isVisible());
    EXPECT_EQ(view->emptyListLabel()->text(), "No notes yet.");
    EXPECT_FALSE(view->editorShown());
    QTest::mouseClick(view->emptyNewButton(), Qt::LeftButton);
    EXPECT_TRUE(view->editorShown());
    EXPECT_TRUE(view->editor()->toPlainText().isEmpty());
    ASSERT_EQ(view->list()->rows().size(), 1);
    EXPECT_FALSE(view->emptyListLabel()->isVisible());

    type("Groceries\nmilk");
    EXPECT_EQ(store->selected()->body, "Groceries\nmilk");
    EXPECT_EQ(view->footer()->text(), "2 words · edited just now");
}

TEST_F(NotesViewTest, TypingNeverLandsInAnotherNoteWhenTheSelectionChanges)
{
    open(kThree);
    EXPECT_EQ(view->editor()->toPlainText(), "Alpha");
    type(" one");
    const Note bravoBefore = store->notes().at(1);
    clickRow(1);
    EXPECT_EQ(view->editor()->toPlainText(), "Bravo");
    EXPECT_EQ(bodyOf("Alpha"), "Alpha one");
    EXPECT_EQ(store->selected(), bravoBefore) << "loading a note is not an edit";

    type(" two");
    EXPECT_EQ(bodyOf("Bravo"), "Bravo two");
    EXPECT_EQ(bodyOf("Alpha"), "Alpha one");

    // The selection changed from elsewhere while the editor holds text.
    store->setSelectedID(store->notes().last().id);
    EXPECT_EQ(view->editor()->toPlainText(), "Charlie");
    type("!");
    EXPECT_EQ(bodyOf("Charlie"), "Charlie!");
    EXPECT_EQ(bodyOf("Bravo"), "Bravo two");
}

TEST_F(NotesViewTest, EditingKeepsTheOrderUntilARowIsPressed)
{
    open(kThree);
    clickRow(2);
    type(" edited");
    EXPECT_EQ(store->notes().at(2).body, "Charlie edited");
    clickRow(1);
    EXPECT_EQ(store->notes().first().body, "Charlie edited") << "pressing a row sorts newest first";
}

TEST_F(NotesViewTest, SearchFiltersOnlyTheList)
{
    open(kThree);
    view->searchField()->setText("zzz");
    EXPECT_TRUE(view->emptyListLabel()->isVisible());
    EXPECT_EQ(view->emptyListLabel()->text(), "No matches.");
    EXPECT_EQ(view->editor()->toPlainText(), "Alpha") << "the editor keeps its note";
    view->searchField()->setText("CHAR");
    ASSERT_EQ(view->list()->rows().size(), 1);
    EXPECT_EQ(view->list()->rows().first().title, "Charlie");

    // Deleting the shown note moves the editor to the next note even when the search hides it.
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(view->editor()->toPlainText(), "Bravo");
    view->searchField()->clear();
    EXPECT_EQ(view->list()->rows().size(), 2);
}

TEST_F(NotesViewTest, HeaderNewTwiceGivesOneEmptyNoteAtTheTop)
{
    open(kThree);
    QTest::mouseClick(view->newButton(), Qt::LeftButton);
    QTest::mouseClick(view->newButton(), Qt::LeftButton);
    ASSERT_EQ(store->notes().size(), 4);
    EXPECT_TRUE(store->notes().first().body.isEmpty());
    EXPECT_EQ(store->selectedID(), store->notes().first().id);
    EXPECT_TRUE(view->editor()->toPlainText().isEmpty());

    while (!store->notes().isEmpty())
        QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    EXPECT_FALSE(view->editorShown());
}

} // namespace

namespace {

// A note of many megabytes: each keystroke goes into the note at once, and its words are counted
// on a worker thread, so the keystroke never waits for the count; the footer follows when it is in.
TEST_F(NotesViewTest, ALongNotesWordsAreCountedWithoutHoldingTheKeystroke)
{
    const QString body = QStringLiteral("word word word word word word word word word word\n").repeated(40000);
    open(QJsonDocument(QJsonArray { QJsonObject { { "id", "00000000-0000-4000-8000-000000000001" }, { "body", body }, { "updated", 1 } } })
             .toJson(QJsonDocument::Compact));
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return view->footer()->text().startsWith("400000 words"); }));
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return !view->editor()->isReadOnly(); }));
    type(" more");
    EXPECT_EQ(store->notes().first().body, body + " more") << "the keystroke reaches the note at once";
    EXPECT_TRUE(view->footer()->text().startsWith("400000 words")) << "counted off the main thread";
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return view->footer()->text().startsWith("400001 words"); })) << view->footer()->text().toStdString();
}

} // namespace

namespace {

// A note of many megabytes is laid out off the main thread: the editor stays empty and read-only
// until it is in, then holds the note whole, and typing goes into it. Choosing another note
// meanwhile shows that one, and the long note's late arrival changes nothing.
TEST_F(NotesViewTest, ALongNoteShowsWithoutHoldingThePanel)
{
    const QString body = QStringLiteral("a line of a long note, one of very many\n").repeated(150000);
    const QByteArray file = QJsonDocument(QJsonArray {
        QJsonObject { { "id", "00000000-0000-4000-8000-000000000001" }, { "body", body }, { "updated", 2 } },
        QJsonObject { { "id", "00000000-0000-4000-8000-000000000002" }, { "body", "short" }, { "updated", 1 } } })
                                .toJson(QJsonDocument::Compact);
    open(file);
    EXPECT_TRUE(view->editor()->toPlainText().isEmpty()) << "laid out off the main thread";
    EXPECT_TRUE(view->editor()->isReadOnly());
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return !view->editor()->isReadOnly(); }, 30000));
    EXPECT_EQ(view->editor()->document()->characterCount() - 1, body.size());
    type("more");
    EXPECT_EQ(store->notes().first().body, body + "more");

    // Away to the short note before the long one is in again.
    store->setSelectedID(store->notes().last().id);
    store->setSelectedID(store->notes().first().id);
    store->setSelectedID(store->notes().last().id);
    EXPECT_EQ(view->editor()->toPlainText(), "short");
    QTest::qWait(1000);
    platform::Background::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->editor()->toPlainText(), "short");
    type("!");
    EXPECT_EQ(store->notes().last().body, "short!");
    EXPECT_EQ(store->notes().first().body, body + "more");
}

} // namespace

namespace {

// While a long note is on its way the editor says so, the footer says its words are being counted
// (never "0 words" nor another note's count), and what is typed meanwhile is kept: once the note
// is in, the keys have gone in at its start, as if it had been open all along.
TEST_F(NotesViewTest, ALongNoteSaysItIsLoadingAndKeepsWhatIsTyped)
{
    const QString body = QStringLiteral("a line of a long note, one of very many\n").repeated(150000);
    const QByteArray file = QJsonDocument(QJsonArray {
        QJsonObject { { "id", "00000000-0000-4000-8000-000000000001" }, { "body", body }, { "updated", 2 } },
        QJsonObject { { "id", "00000000-0000-4000-8000-000000000002" }, { "body", "two words" }, { "updated", 1 } } })
                                .toJson(QJsonDocument::Compact);
    open(file);
    ASSERT_TRUE(view->editor()->isReadOnly()) << "the note was in before the keys could be typed";
    EXPECT_EQ(view->editor()->placeholderText(), "Loading note…");
    EXPECT_TRUE(view->footer()->text().startsWith("Counting words… · edited ")) << view->footer()->text().toStdString();

    view->editor()->setFocus();
    QTest::keyClicks(view->editor(), "Hi ");
    QTest::keyClick(view->editor(), Qt::Key_Backspace);
    QTest::keyClick(view->editor(), Qt::Key_Return);
    EXPECT_EQ(view->editor()->placeholderText(), "Loading note… What you type goes in once it is open.");
    EXPECT_EQ(store->notes().first().body, body) << "nothing goes in before the note is open";

    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return !view->editor()->isReadOnly(); }, 30000));
    EXPECT_EQ(store->notes().first().body, "Hi\n" + body);
    EXPECT_EQ(view->editor()->toPlainText().left(10), "Hi\na line ");
    EXPECT_TRUE(view->editor()->placeholderText().isEmpty());
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return view->footer()->text().startsWith("1500001 words"); }))
        << view->footer()->text().toStdString();

    // A short note's count comes at once; back to the long one, its count is never the short
    // one's meanwhile.
    store->setSelectedID(store->notes().last().id);
    EXPECT_TRUE(view->footer()->text().startsWith("2 words")) << view->footer()->text().toStdString();
    store->setSelectedID(store->notes().first().id);
    EXPECT_FALSE(view->footer()->text().startsWith("2 words")) << view->footer()->text().toStdString();
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return view->footer()->text().startsWith("1500001 words"); }, 30000))
        << view->footer()->text().toStdString();
}

} // namespace
