#include "platform/JsonFileStore.h"
#include "platform/QuitSaves.h"
#include "platform/SaveProblems.h"
#include "platform/SerialQueue.h"
#include "support/FullDisk.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

using platform::JsonFileStore;
using platform::SaveProblems;

namespace {

QString storePath(const QString& name)
{
    const QString dir = testing::orvinta::homeDir() + "/stores";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

QJsonDocument snapshot(int generation, int size)
{
    QJsonArray items;
    for (int i = 0; i < size; ++i)
        items.append(QJsonObject { { "generation", generation }, { "text", QString(64, QChar('a' + generation % 26)) } });
    return QJsonDocument(items);
}

} // namespace

TEST(JsonFileStoreTest, MissingFileLoadsAsMissing)
{
    JsonFileStore store(storePath("none.json"));
    EXPECT_EQ(store.load().status, JsonFileStore::LoadStatus::Missing);
}

TEST(JsonFileStoreTest, LastSaveWinsWhateverTheOrderOfQueuing)
{
    const QString path = storePath("order.json");
    JsonFileStore store(path);
    for (int g = 0; g < 200; ++g)
        store.save(snapshot(g, 1 + g % 7));
    store.flush();
    const auto loaded = JsonFileStore(path).load();
    ASSERT_EQ(loaded.status, JsonFileStore::LoadStatus::Loaded);
    EXPECT_EQ(loaded.document, snapshot(199, 1 + 199 % 7));
}

TEST(JsonFileStoreTest, UnreadableFileIsMovedAsideBeforeTheFirstWrite)
{
    const QString path = storePath("broken.json");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[{\"half\": ");
    }
    QSignalSpy notices(&SaveProblems::shared(), &SaveProblems::notice);
    JsonFileStore store(path, "Notes");
    EXPECT_EQ(store.load().status, JsonFileStore::LoadStatus::Unreadable);
    // Nothing moves until something is written.
    EXPECT_TRUE(QDir(QFileInfo(path).absolutePath()).entryList({ "broken.json.unreadable-*" }).isEmpty());
    store.save(snapshot(1, 1));
    store.flush();
    const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({ "broken.json.unreadable-*" });
    ASSERT_EQ(aside.size(), 1);
    ASSERT_TRUE(notices.wait(5000));
    EXPECT_EQ(notices.takeFirst(), (QVariantList { "Notes can't be read", "kept in ~/stores" }));
    QFile kept(QFileInfo(path).absolutePath() + "/" + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("[{\"half\": "));
    EXPECT_EQ(JsonFileStore(path).load().document, snapshot(1, 1));
}

// The child half of the next test: saves ever larger snapshots until it is killed.
TEST(JsonFileStoreTest, DISABLED_KillChildWriter)
{
    const QString path = qEnvironmentVariable("ORVINTA_WRITER_PATH");
    if (path.isEmpty())
        GTEST_SKIP() << "only run as the child of KillDuringSavesLeavesAWholeFile";
    JsonFileStore store(path);
    for (int g = 0;; ++g) {
        store.save(snapshot(g, 200 + g % 400));
        if (g % 5 == 0)
            store.flush();
    }
}

TEST(JsonFileStoreTest, KillDuringSavesLeavesAWholeFile)
{
    const QString path = storePath("killed.json");
    for (int round = 0; round < 6; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVINTA_WRITER_PATH", path);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), { "--gtest_filter=JsonFileStoreTest.DISABLED_KillChildWriter", "--gtest_also_run_disabled_tests" });
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(testing::orvinta::waitUntil([&] { return QFile::exists(path); }, 10000));
        QThread::msleep(50 + 37 * round);
        child.kill();
        child.waitForFinished();
        const auto loaded = JsonFileStore(path).load();
        ASSERT_EQ(loaded.status, JsonFileStore::LoadStatus::Loaded) << "round " << round;
        const QJsonArray items = loaded.document.array();
        ASSERT_FALSE(items.isEmpty());
        const int generation = items.first().toObject().value("generation").toInt();
        EXPECT_EQ(loaded.document, snapshot(generation, 200 + generation % 400));
    }
}

// A store whose folder's name is taken by a file cannot write, even as root.
TEST(JsonFileStoreTest, FailedSnapshotIsKeptRetriedAndReportedOnce)
{
    const QString folder = storePath("blocked");
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QString path = folder + "/notes.json";
    QSignalSpy notices(&SaveProblems::shared(), &SaveProblems::notice);
    JsonFileStore store(path, "Notes");
    store.save(snapshot(1, 3));
    EXPECT_FALSE(store.flush());
    EXPECT_TRUE(store.hasUnsavedChanges());
    // A newer snapshot replaces the one kept; the user has heard once.
    store.save(snapshot(2, 3));
    EXPECT_FALSE(store.flush());
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return !notices.isEmpty(); }));
    testing::orvinta::waitUntil([] { return false; }, 100);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first(), (QVariantList { "Notes can't be saved", "in ~/stores/blocked" }));

    // Once the folder is there, the kept snapshot is written with nothing else asked.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return !store.hasUnsavedChanges(); }, 30000));
    EXPECT_EQ(JsonFileStore(path).load().document, snapshot(2, 3));
}

// A full disk: the write fails where it happens, the old file stays whole, the user hears of it,
// and the snapshot lands once there is room again.
TEST(JsonFileStoreTest, FullDiskKeepsTheOldFileAndRetries)
{
    testing::orvinta::FullDisk disk("full-store");
    const QString path = disk.folder() + "/notes.json";
    JsonFileStore store(path, "Notes");
    store.save(snapshot(1, 20));
    ASSERT_TRUE(store.flush());
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());

    QSignalSpy notices(&SaveProblems::shared(), &SaveProblems::notice);
    // Room for part of the new file: the disk fills up in the middle of the write.
    ASSERT_TRUE(disk.fill(8192));
    testing::internal::CaptureStderr();
    store.save(snapshot(2, 400));
    EXPECT_FALSE(store.flush());
    // The reason the system gave, not a stand-in.
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(said.contains(disk.isMounted() ? "(No space left on device)" : "(File too large)")) << said.toStdString();
    EXPECT_TRUE(store.hasUnsavedChanges());
    disk.free();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
    EXPECT_TRUE(QDir(disk.folder()).entryList({ "notes.json.*" }, QDir::Files | QDir::Hidden).isEmpty());
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices.first(), (QVariantList { "Notes can't be saved", "in ~/full-store" }));

    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return !store.hasUnsavedChanges(); }, 30000));
    EXPECT_EQ(JsonFileStore(path).load().document, snapshot(2, 400));
}

// Quitting writes every store and names the ones it could not save.
TEST(JsonFileStoreTest, QuittingWritesEveryStoreAndReportsTheOnesLost)
{
    const QString blocked = storePath("blocked-at-quit");
    {
        QFile blocker(blocked);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    JsonFileStore good(storePath("good.json"));
    JsonFileStore lost(blocked + "/todos.json");
    good.save(snapshot(7, 2));
    lost.save(snapshot(8, 2));
    EXPECT_FALSE(JsonFileStore::flushAll());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::QuitSaves::finish());
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(JsonFileStore(storePath("good.json")).load().document, snapshot(7, 2));
    EXPECT_TRUE(said.contains("todos.json could not be saved to " + blocked + "/todos.json; the latest changes are lost"))
        << said.toStdString();
    EXPECT_FALSE(said.contains("good.json could not")) << said.toStdString();
}

// A store that waits before saving stages each change: nothing is written until it commits, and
// then the latest. A staged snapshot taken back is not written.
TEST(JsonFileStoreTest, AStagedSnapshotIsWrittenOnlyOnceCommitted)
{
    const QString path = storePath("staged.json");
    JsonFileStore store(path);
    store.stage([] { return snapshot(1, 1); });
    store.stage([] { return snapshot(2, 1); });
    EXPECT_TRUE(store.hasUnsavedChanges());
    QThread::msleep(100);
    EXPECT_FALSE(QFile::exists(path));

    store.commit();
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return !store.hasUnsavedChanges(); }));
    EXPECT_EQ(JsonFileStore(path).load().document, snapshot(2, 1));

    store.stage([] { return snapshot(3, 1); });
    store.withdraw();
    EXPECT_FALSE(store.hasUnsavedChanges());
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(JsonFileStore(path).load().document, snapshot(2, 1));
}

// A writer that does not move on (a disk that stalls) holds a flush no longer than it was given.
TEST(JsonFileStoreTest, AFlushWaitsNoLongerThanItWasGiven)
{
    auto release = std::make_shared<std::atomic<bool>>(false);
    platform::SerialQueue::named("orvinta.store").async([release] {
        while (!release->load())
            QThread::msleep(5);
    });
    const QString path = storePath("stalled.json");
    JsonFileStore store(path);
    store.save(snapshot(1, 1));
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(store.flush(std::chrono::milliseconds(300)));
    EXPECT_FALSE(JsonFileStore::flushAll(std::chrono::milliseconds(300)));
    EXPECT_LT(took.elapsed(), 5000);
    release->store(true);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(JsonFileStore(path).load().document, snapshot(1, 1));
}

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

} // namespace

// A store's file is the user's alone, and a link in its place is replaced by a file of our own:
// what it named is never written, nor made when missing.
TEST(JsonFileStoreTest, SavesAreTheUsersAloneAndNeverGoThroughALink)
{
    const QString dir = storePath("links");
    const QString outside = testing::orvinta::homeDir() + "/outside.json";
    const QByteArray outsideBytes = QJsonDocument(snapshot(5, 1)).toJson(QJsonDocument::Compact);
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(outsideBytes);
    }
    struct Case {
        const char* name;
        QString linkTo;
        JsonFileStore::LoadStatus loads;
    };
    const QString nowhere = testing::orvinta::homeDir() + "/elsewhere.json";
    for (const Case& c : { Case { "link to a readable file", outside, JsonFileStore::LoadStatus::Loaded },
             Case { "dangling link", nowhere, JsonFileStore::LoadStatus::Missing } }) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/" + QString::number(qHash(QString(c.name))) + "/store.json";
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(QFile::link(c.linkTo, path));
        JsonFileStore store(path);
        EXPECT_EQ(store.load().status, c.loads);
        store.save(snapshot(6, 2));
        ASSERT_TRUE(store.flush());
        EXPECT_TRUE(S_ISREG(modeOf(path)));
        EXPECT_EQ(modeOf(path) & 0777, 0600u);
        EXPECT_EQ(JsonFileStore(path).load().document, snapshot(6, 2));
    }
    EXPECT_EQ(contents(outside), outsideBytes);
    EXPECT_FALSE(QFileInfo::exists(nowhere));

    // A file left readable by others becomes ours alone at its next save, in folders of ours.
    const QString old = dir + "/made/deeper/notes.json";
    JsonFileStore fresh(old);
    fresh.save(snapshot(1, 1));
    ASSERT_TRUE(fresh.flush());
    EXPECT_EQ(modeOf(dir + "/made") & 0777, 0700u);
    EXPECT_EQ(modeOf(dir + "/made/deeper") & 0777, 0700u);
    ASSERT_TRUE(QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    fresh.save(snapshot(2, 1));
    ASSERT_TRUE(fresh.flush());
    EXPECT_EQ(modeOf(old) & 0777, 0600u);
}

// What is not a regular file, or is far larger than any store, is never read: it loads as
// unreadable and is moved aside (the link itself, not what it names) before the first save.
TEST(JsonFileStoreTest, AFileThatIsNoRegularFileOrTooLargeIsSetAside)
{
    const QString dir = storePath("odd");
    ASSERT_TRUE(QDir().mkpath(dir));
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
    };
    const std::vector<Case> cases = {
        { "link to an endless device", [](const QString& p) { QFile::link("/dev/zero", p); } },
        { "a file past the bound", [](const QString& p) {
              QFile f(p);
              ASSERT_TRUE(f.open(QIODevice::WriteOnly));
              ASSERT_TRUE(f.resize(JsonFileStore::maxBytes + 1)); // sparse: no disk used
          } },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + QString("/store-%1.json").arg(n++);
        c.make(path);
        const mode_t before = modeOf(path);
        JsonFileStore store(path);
        EXPECT_EQ(store.load().status, JsonFileStore::LoadStatus::Unreadable);
        store.save(snapshot(3, 1));
        ASSERT_TRUE(store.flush());
        const QStringList aside = QDir(dir).entryList({ QFileInfo(path).fileName() + ".unreadable-*" }, QDir::AllEntries | QDir::System);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(modeOf(dir + "/" + aside.first()), before);
        EXPECT_EQ(JsonFileStore(path).load().document, snapshot(3, 1));
    }
}

// Loading happens on the writer, before any save asked for after it: a save never lands on a file
// that has not been read yet.
TEST(JsonFileStoreTest, ABackgroundLoadComesBeforeLaterSaves)
{
    const QString path = storePath("background.json");
    {
        JsonFileStore first(path);
        first.save(snapshot(1, 300));
        ASSERT_TRUE(first.flush());
    }
    JsonFileStore store(path);
    std::optional<QJsonDocument> seen;
    store.loadInBackground([&](const JsonFileStore::LoadResult& result) {
        seen = result.document;
        return true;
    });
    store.save(snapshot(2, 1));
    ASSERT_TRUE(store.flush());
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, snapshot(1, 300));

    // A loaded file whose content the owner turns down is kept, not overwritten.
    JsonFileStore picky(path);
    picky.loadInBackground([](const JsonFileStore::LoadResult&) { return false; });
    picky.save(snapshot(3, 1));
    ASSERT_TRUE(picky.flush());
    const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({ "background.json.unreadable-*" });
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(JsonFileStore(QFileInfo(path).absolutePath() + "/" + aside.first()).load().document, snapshot(2, 1));
}
