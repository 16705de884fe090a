#include "productivity/TodosStore.h"
#include "StoreTestSupport.h"
#include "support/TestEnvironment.h"
#include "support/fakes/RecordingHapticSink.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QJsonObject>

namespace {

using testing::orvinta::StoreFixture;

struct TodosStoreTest : StoreFixture {
    std::shared_ptr<testing::orvinta::RecordingHapticSink> haptics = std::make_shared<testing::orvinta::RecordingHapticSink>();

    TodosStoreTest() { platform::Platform::install<platform::HapticSink>(haptics); }

    // A store whose file has been read.
    std::unique_ptr<TodosStore> open()
    {
        auto store = std::make_unique<TodosStore>(path("todos.json"));
        EXPECT_TRUE(testing::orvinta::waitUntil([&] { return store->isLoaded(); }));
        return store;
    }
    QList<TodoItem> onDisk() const { return TodoItem::decode(QJsonDocument::fromJson(read("todos.json"))).value_or(QList<TodoItem> {}); }

    static double since2001(const QDateTime& t)
    {
        return double(QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).msecsTo(t)) / 1000.0;
    }
};

TEST_F(TodosStoreTest, LoadingDropsLongFinishedItemsButLeavesTheFileUntilTheNextChange)
{
    const QJsonArray items {
        QJsonObject { { "id", "00000000-0000-4000-8000-000000000001" }, { "title", "old done" }, { "starred", false },
            { "done", true }, { "created", 0 }, { "finished", since2001(clock->now().addDays(-8)) } },
        QJsonObject { { "id", "00000000-0000-4000-8000-000000000002" }, { "title", "open" }, { "starred", false },
            { "done", false }, { "created", 0 } },
    };
    const QByteArray bytes = QJsonDocument(items).toJson();
    write("todos.json", bytes);
    auto store = open();
    ASSERT_EQ(store->items().size(), 1);
    EXPECT_EQ(store->items().first().title, "open");
    EXPECT_EQ(read("todos.json"), bytes);

    store->toggleStar(store->items().first().id);
    ASSERT_EQ(onDisk().size(), 1);
    EXPECT_EQ(onDisk().first().title, "open");
}

TEST_F(TodosStoreTest, AddAppendsParsedItemsAndIgnoresBlankEntries)
{
    write("todos.json", "[]");
    auto store = open();
    EXPECT_TRUE(store->items().isEmpty());
    store->add("   ");
    store->add("!");
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_EQ(read("todos.json"), "[]") << "nothing written";

    store->add("Pay rent");
    store->add("!Call the bank");
    ASSERT_EQ(store->items().size(), 2);
    const TodoItem& added = store->items().last();
    EXPECT_EQ(added.title, "Call the bank");
    EXPECT_TRUE(added.starred);
    EXPECT_FALSE(added.done);
    EXPECT_EQ(added.created, clock->now());
    EXPECT_EQ(onDisk(), store->items());
}

TEST_F(TodosStoreTest, TickingStampsTheFinishAndTapsOnce)
{
    auto store = open();
    store->add("Water the plants");
    const QUuid id = store->items().first().id;

    store->toggleDone(id);
    EXPECT_EQ(store->items().first().finished, clock->now());
    EXPECT_EQ(haptics->taps, std::vector<platform::HapticPattern>({ platform::HapticPattern::Generic }));

    clock->advance(60000);
    store->toggleDone(id);
    EXPECT_FALSE(store->items().first().done);
    EXPECT_FALSE(store->items().first().finished);
    EXPECT_EQ(haptics->taps.size(), 1u) << "un-ticking plays none";

    clock->advance(60000);
    store->toggleDone(id);
    EXPECT_EQ(store->items().first().finished, clock->now());
    EXPECT_EQ(onDisk(), store->items());
}

TEST_F(TodosStoreTest, RemovalsWriteTheListEvenWhenNothingChanged)
{
    auto store = open();
    store->add("keep");
    store->add("gone");
    const QUuid gone = store->items().last().id;
    store->remove(gone);
    QFile::remove(path("todos.json"));
    store->remove(gone);
    EXPECT_EQ(onDisk(), store->items());
    QFile::remove(path("todos.json"));
    store->clearDone();
    EXPECT_EQ(onDisk(), store->items());
    store->toggleDone(QUuid::createUuid());
    store->toggleStar(QUuid::createUuid());
    EXPECT_EQ(store->items().size(), 1);
}

TEST_F(TodosStoreTest, AnUnreadableFileIsKeptAsideBeforeTheFirstChange)
{
    const QByteArray bytes = R"([{"id":"00000000-0000-4000-8000-000000000001","title":"mine","starred":"yes","done":false,"created":1}])";
    write("todos.json", bytes);
    auto store = open();
    EXPECT_TRUE(store->items().isEmpty());
    store->add("new");
    EXPECT_EQ(movedAside("todos.json"), QList<QByteArray>({ bytes }));
    EXPECT_EQ(onDisk(), store->items());
}

// The file is read off the main thread. What the user does meanwhile joins the loaded list, and
// nothing reaches the file before it has been read.
TEST_F(TodosStoreTest, ChangesWhileTheFileLoadsJoinTheLoadedList)
{
    const QJsonArray items { QJsonObject { { "id", "00000000-0000-4000-8000-000000000001" }, { "title", "from the file" },
        { "starred", false }, { "done", false }, { "created", 0 } } };
    const QByteArray bytes = QJsonDocument(items).toJson();
    write("todos.json", bytes);
    TodosStore store(path("todos.json"));
    QSignalSpy changes(&store, &TodosStore::itemsChanged);
    // Nothing turns the event loop before this: the file's contents cannot have arrived yet.
    ASSERT_FALSE(store.isLoaded());
    store.add("typed at once");
    EXPECT_EQ(store.items().size(), 1);
    EXPECT_EQ(read("todos.json"), bytes) << "nothing written before the file is read";

    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return store.isLoaded(); }));
    ASSERT_EQ(store.items().size(), 2);
    EXPECT_EQ(store.items().at(0).title, "from the file");
    EXPECT_EQ(store.items().at(1).title, "typed at once");
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(onDisk(), store.items());
}

} // namespace
