#include "productivity/NotesStore.h"
#include "StoreTestSupport.h"
#include "platform/QuitSaves.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QThread>
#include <thread>

namespace {

using testing::orvinta::StoreFixture;

const QByteArray kUnsorted = R"([
    {"id":"00000000-0000-4000-8000-000000000001","body":"old","updated":100},
    {"id":"00000000-0000-4000-8000-000000000002","body":"newest","updated":300},
    {"id":"00000000-0000-4000-8000-000000000003","body":"middle","updated":200}
])";

QStringList bodies(const QList<Note>& notes)
{
    QStringList out;
    for (const Note& n : notes)
        out << n.body;
    return out;
}

struct NotesStoreTest : StoreFixture {
    // A store whose file has been read.
    std::unique_ptr<NotesStore> open(const QString& name = "notes.json")
    {
        auto store = std::make_unique<NotesStore>(path(name), *defaults);
        EXPECT_TRUE(testing::orvinta::waitUntil([&] { return store->isLoaded(); }));
        return store;
    }

    std::optional<QList<Note>> onDisk() const { return Note::decode(QJsonDocument::fromJson(read("notes.json"))); }
    // What the file holds now, nothing written first.
    std::optional<QList<Note>> onDiskWithoutWriting() const
    {
        QFile f(path("notes.json"));
        return f.open(QIODevice::ReadOnly) ? Note::decode(QJsonDocument::fromJson(f.readAll())) : std::nullopt;
    }

    // A store holding five notes "n0" (newest, top) … "n4".
    std::unique_ptr<NotesStore> openFive()
    {
        QJsonArray array;
        for (int i = 0; i < 5; ++i) {
            array.append(QJsonObject { { "id", QUuid::createUuid().toString(QUuid::WithoutBraces) },
                { "body", QString("n%1").arg(i) }, { "updated", 1000 - i } });
        }
        write("notes.json", QJsonDocument(array).toJson());
        return open();
    }
};

TEST_F(NotesStoreTest, LoadsNewestFirstAndSelectsTheNewest)
{
    write("notes.json", kUnsorted);
    auto store = open();
    EXPECT_EQ(bodies(store->notes()), QStringList({ "newest", "middle", "old" }));
    ASSERT_TRUE(store->selected());
    EXPECT_EQ(store->selected()->body, "newest");
}

TEST_F(NotesStoreTest, AnEmptyFileMeansNoMigration)
{
    write("notes.json", "[]");
    defaults->setString("notes_title", "Groceries");
    auto store = open();
    EXPECT_TRUE(store->notes().isEmpty());
    EXPECT_FALSE(store->selectedID());
}

TEST_F(NotesStoreTest, MigratesTheSingleNoteSettingsOnceAndWritesAtOnce)
{
    defaults->setString("notes_title", "Groceries");
    defaults->setString("notes_content", "milk");
    {
        auto store = open();
        EXPECT_EQ(bodies(store->notes()), QStringList({ "Groceries\nmilk" }));
        EXPECT_EQ(store->selectedID(), store->notes().first().id);
        ASSERT_TRUE(onDisk());
        EXPECT_EQ(bodies(*onDisk()), QStringList({ "Groceries\nmilk" }));
    }
    defaults->setString("notes_title", "Other");
    auto again = open();
    EXPECT_EQ(bodies(again->notes()), QStringList({ "Groceries\nmilk" })) << "the file wins over the settings";
}

TEST_F(NotesStoreTest, NothingIsWrittenWithoutNotesOrSettings)
{
    auto store = open();
    EXPECT_TRUE(store->notes().isEmpty());
    EXPECT_FALSE(store->selectedID());
    EXPECT_FALSE(QFile::exists(path("notes.json")));
}

TEST_F(NotesStoreTest, AnUnreadableFileIsKeptAsideEvenWhenMigrationWritesAtStart)
{
    const QList<QByteArray> unreadable {
        "[{\"id\":", // does not parse
        R"([{"id":"00000000-0000-4000-8000-000000000001","body":"mine","updated":1},{"id":"x","body":"bad","updated":1}])",
    };
    for (const QByteArray& bytes : unreadable) {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        write("notes.json", bytes);
        defaults->setString("notes_title", "From settings");
        auto store = open();
        EXPECT_EQ(bodies(store->notes()), QStringList({ "From settings" }));
        EXPECT_EQ(movedAside("notes.json"), QList<QByteArray>({ bytes }));
        ASSERT_TRUE(onDisk());
        EXPECT_EQ(bodies(*onDisk()), QStringList({ "From settings" }));
    }
}

// The file is read off the main thread. A note started meanwhile stays on top and selected, the
// loaded notes join below it, and nothing reaches the file before it has been read.
TEST_F(NotesStoreTest, ANoteStartedWhileTheFileLoadsStaysOnTop)
{
    write("notes.json", kUnsorted);
    NotesStore store(path("notes.json"), *defaults);
    // Nothing turns the event loop before this: the file's contents cannot have arrived yet.
    ASSERT_FALSE(store.isLoaded());
    store.newNote();
    const QUuid started = *store.selectedID();
    store.update(started, "typed at once");
    store.flushPendingSave();
    EXPECT_EQ(read("notes.json"), kUnsorted) << "nothing written before the file is read";

    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return store.isLoaded(); }));
    EXPECT_EQ(bodies(store.notes()), QStringList({ "typed at once", "newest", "middle", "old" }));
    EXPECT_EQ(store.selectedID(), started);
    store.flushPendingSave();
    ASSERT_TRUE(onDisk());
    EXPECT_EQ(bodies(*onDisk()), bodies(store.notes()));
}

TEST_F(NotesStoreTest, NewSelectsABlankNoteBeforeAddingOne)
{
    auto store = openFive();
    store->update(store->notes().at(3).id, " \n\t\u2028");
    store->newNote();
    EXPECT_EQ(store->notes().size(), 5);
    EXPECT_EQ(store->selectedID(), store->notes().at(3).id);

    auto empty = open("other.json");
    empty->newNote();
    empty->newNote();
    ASSERT_EQ(empty->notes().size(), 1);
    EXPECT_EQ(empty->selectedID(), empty->notes().first().id);
    EXPECT_EQ(empty->notes().first().updated, clock->now());
}

TEST_F(NotesStoreTest, UpdateKeepsThePlaceAndIgnoresAnUnchangedBody)
{
    auto store = openFive();
    const Note third = store->notes().at(2);
    store->update(third.id, third.body);
    EXPECT_EQ(store->notes().at(2), third);

    clock->advance(5000);
    store->update(third.id, "edited");
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return onDisk() && bodies(*onDisk()).contains("edited"); }));
    EXPECT_EQ(store->notes().at(2).body, "edited");
    EXPECT_EQ(store->notes().at(2).updated, clock->now());
    store->update(QUuid::createUuid(), "nobody");
    EXPECT_EQ(bodies(store->notes()), QStringList({ "n0", "n1", "edited", "n3", "n4" }));
}

TEST_F(NotesStoreTest, DeletingMovesTheSelectionToTheNextNote)
{
    struct Case {
        const char* name;
        int selected; // index selected before, -1 for an id that names no note
        int deleted;  // index deleted, -1 for an unknown id
        std::optional<QString> selectedAfter;
    };
    const QList<Case> cases {
        { "selected at position 2 of 5", 1, 1, "n2" },
        { "selected last", 4, 4, "n3" },
        { "another note", 3, 0, "n3" },
        { "selection names no note", -1, -1, "n0" },
    };
    for (const auto& c : cases) {
        auto store = openFive();
        const QUuid stray = QUuid::createUuid();
        store->setSelectedID(c.selected < 0 ? stray : store->notes().at(c.selected).id);
        store->deleteNote(c.deleted < 0 ? stray : store->notes().at(c.deleted).id);
        ASSERT_TRUE(store->selected()) << c.name;
        EXPECT_EQ(store->selected()->body, *c.selectedAfter) << c.name;
        const qsizetype left = c.deleted < 0 ? 5 : 4;
        EXPECT_TRUE(testing::orvinta::waitUntil([&] { return onDisk() && onDisk()->size() == left; })) << c.name;
    }

    write("notes.json", R"([{"id":"00000000-0000-4000-8000-000000000001","body":"only","updated":1}])");
    auto single = open();
    single->deleteNote(single->notes().first().id);
    EXPECT_FALSE(single->selectedID());
    single->flushPendingSave();
    EXPECT_EQ(read("notes.json"), "[]");
}

// Typing that goes on, a keystroke every 0.1 s, reaches the disk while it goes on, not only once
// it stops.
TEST_F(NotesStoreTest, EditsThatKeepComingAreSavedWhileTheyGoOn)
{
    auto store = openFive();
    const QUuid id = store->notes().first().id;
    int edits = 0;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] { store->update(id, QString("draft %1").arg(++edits)); });
    typing.start(100);
    ASSERT_TRUE(testing::orvinta::waitUntil([&] {
        const auto saved = onDisk();
        return saved && saved->first().body.startsWith("draft");
    }, 20000)) << edits << " edits, none saved";
    EXPECT_TRUE(typing.isActive());
}

TEST_F(NotesStoreTest, APendingSaveIsWrittenAtQuitAndWhenTheStoreGoes)
{
    auto store = openFive();
    store->update(store->notes().first().id, "typed just before quitting");
    store->flushPendingSave();
    EXPECT_EQ(onDisk()->first().body, "typed just before quitting");

    store->update(store->notes().first().id, "and once more");
    store.reset();
    EXPECT_EQ(onDisk()->first().body, "and once more");
}

// Each keystroke hands the file its snapshot at once, yet a long note is still changed in place:
// the snapshot waiting for its delay is taken back first. Quitting finds the latest notes with the
// main thread held.
TEST_F(NotesStoreTest, EditsStayInPlaceAndReachTheDiskAtQuitWithoutTheMainThread)
{
    auto store = openFive();
    const QUuid id = store->notes().first().id;
    store->update(id, QString(1 << 20, QChar('a')));
    const QChar* body = store->notes().first().body.constData();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(store->edit(id, i, 1, QStringLiteral("b")));
    EXPECT_EQ(store->notes().first().body.constData(), body) << "a keystroke copied the note";
    ASSERT_FALSE(onDiskWithoutWriting() && onDiskWithoutWriting()->first().body.startsWith('b'));

    std::thread([] { platform::QuitSaves::finish(); }).join();
    EXPECT_TRUE(onDiskWithoutWriting()->first().body.startsWith(QString(20, QChar('b'))));
}

// The child half of the next test: edits and saves until it is killed.
TEST_F(NotesStoreTest, DISABLED_KillChildEditor)
{
    const QString file = qEnvironmentVariable("ORVINTA_NOTES_PATH");
    if (file.isEmpty())
        GTEST_SKIP() << "only run as the child of KillAmidSavesLeavesAWholeFile";
    NotesStore store(file, *defaults);
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return store.isLoaded(); }));
    if (store.notes().isEmpty())
        store.newNote();
    for (int i = 0;; ++i) {
        store.update(store.notes().first().id, QString(2000 + i % 3000, QChar('a' + i % 26)));
        store.flushPendingSave();
    }
}

TEST_F(NotesStoreTest, KillAmidSavesLeavesAWholeFile)
{
    const QString file = path("killed.json");
    for (int round = 0; round < 4; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVINTA_NOTES_PATH", file);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
            { "--gtest_filter=NotesStoreTest.DISABLED_KillChildEditor", "--gtest_also_run_disabled_tests" });
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(testing::orvinta::waitUntil([&] { return QFile::exists(file); }, 10000));
        QThread::msleep(40 + 45 * round);
        child.kill();
        child.waitForFinished();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const auto notes = Note::decode(QJsonDocument::fromJson(f.readAll()));
        ASSERT_TRUE(notes) << "round " << round;
        ASSERT_EQ(notes->size(), 1);
        EXPECT_GE(notes->first().body.size(), 2000);
    }
}

} // namespace
