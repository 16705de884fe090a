#include "platform/JsonFileStore.h"
#include "platform/SaveProblems.h"
#include "support/FullDisk.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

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
    ASSERT_TRUE(disk.fill());
    store.save(snapshot(2, 20));
    EXPECT_FALSE(store.flush());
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
    EXPECT_EQ(JsonFileStore(path).load().document, snapshot(2, 20));
}

TEST(JsonFileStoreTest, FlushAllWritesEveryStoreAndReportsTheOnesLost)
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
    testing::internal::CaptureStderr();
    JsonFileStore::flushAll();
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(JsonFileStore(storePath("good.json")).load().document, snapshot(7, 2));
    EXPECT_TRUE(said.contains("todos.json could not be saved to " + blocked + "/todos.json; the latest changes are lost"))
        << said.toStdString();
    EXPECT_FALSE(said.contains("good.json could not")) << said.toStdString();
}
