#include "platform/AtomicFile.h"
#include "platform/Defaults.h"
#include "platform/JsonFileStore.h"
#include "support/DiskCalls.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString freshFolder(const QString& name)
{
    const QString folder = testing::orvinta::homeDir() + "/" + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

} // namespace

// A save is reported done only once the folder that holds the new name has been synced after the
// rename, so the rename itself survives a power cut.
TEST(AtomicFileTest, TheFolderIsSyncedAfterTheRename)
{
    const QString folder = freshFolder("synced");
    const QString path = folder + "/store.json";
    testing::orvinta::DiskCalls disk;
    ASSERT_TRUE(platform::AtomicFile::write(path, "[1]"));
    const int renamed = disk.renameTo(path);
    ASSERT_GE(renamed, 0);
    EXPECT_GE(disk.syncOf(folder, renamed), 0);
    EXPECT_LT(disk.syncOf(path), renamed) << "the file is synced before its new name is given";
}

// Temporary files that saves killed part way left beside a store are removed when the store is
// next loaded, and nothing else is: not another file's, not a near miss, not a link or a folder.
TEST(AtomicFileTest, LeftoversOfKilledSavesAreRemovedAtTheNextLoad)
{
    struct Entry {
        QString name;
        enum { File, Link, Folder } kind;
        bool removed;
    };
    struct Case {
        const char* store;
        QString file;
        std::function<void(const QString& path)> load;
    };
    const Case cases[] = {
        { "a JSON store", "store.json", [](const QString& path) { platform::JsonFileStore(path).load(); } },
        { "the settings", "settings.json", [](const QString& path) { platform::Defaults settings(path); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        const QString folder = freshFolder("leftovers");
        const QString outside = testing::orvinta::homeDir() + "/outside";
        QFile(outside).open(QIODevice::WriteOnly);
        const QList<Entry> entries {
            { "." + c.file + ".a1B2c3", Entry::File, true },
            { "." + c.file + ".ZZZZZZ", Entry::File, true },
            { "." + c.file + ".a1B2c", Entry::File, false },
            { "." + c.file + ".a1B2c3d", Entry::File, false },
            { "." + c.file + ".a1B-c3", Entry::File, false },
            { ".other.json.a1B2c3", Entry::File, false },
            { c.file + ".a1B2c3", Entry::File, false },
            { "." + c.file + ".Link01", Entry::Link, false },
            { "." + c.file + ".Fold01", Entry::Folder, false },
        };
        for (const Entry& e : entries) {
            const QString path = folder + "/" + e.name;
            if (e.kind == Entry::File) {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("partial");
            } else if (e.kind == Entry::Link) {
                ASSERT_TRUE(QFile::link(outside, path));
            } else {
                ASSERT_TRUE(QDir().mkpath(path));
            }
        }
        c.load(folder + "/" + c.file);
        for (const Entry& e : entries) {
            const QFileInfo info(folder + "/" + e.name);
            EXPECT_EQ(!info.exists() && !info.isSymLink(), e.removed) << e.name.toStdString();
        }
        EXPECT_TRUE(QFile::exists(outside));
    }
}

// The program's own files are its user's alone and replace a link in their place; a user's own
// file (an .ics) stays as open to others as it was and is written where their link leads, through
// as many links as there are.
TEST(AtomicFileTest, OwnFilesArePrivateAndAUsersFileStaysAsItWas)
{
    using Owner = platform::AtomicFile::Owner;
    struct Case {
        const char* what;
        Owner owner;
        // Relative to the folder: the file that was there (empty when none) and its mode; the
        // links that lead to it from the path written, first the path itself.
        QString file;
        mode_t mode;
        QStringList links;
        // Where the new bytes are found, and its mode then.
        QString written;
        mode_t writtenMode;
    };
    const Case cases[] = {
        { "our file", Owner::program, "item.ics", 0644, {}, "item.ics", 0600 },
        { "a link in our file's place", Owner::program, "elsewhere/item.ics", 0644, { "item.ics" }, "item.ics", 0600 },
        { "a user's file", Owner::user, "item.ics", 0644, {}, "item.ics", 0644 },
        { "a user's file closed to others", Owner::user, "item.ics", 0640, {}, "item.ics", 0640 },
        { "a user's link", Owner::user, "elsewhere/item.ics", 0664, { "item.ics" }, "elsewhere/item.ics", 0664 },
        { "a user's links, one after the other", Owner::user, "elsewhere/item.ics", 0604,
            { "item.ics", "elsewhere/step.ics" }, "elsewhere/item.ics", 0604 },
        { "a user's new file", Owner::user, "", 0, {}, "item.ics", 0600 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = freshFolder("owners");
        QDir().mkpath(folder + "/elsewhere");
        if (!c.file.isEmpty())
            put(folder + "/" + c.file, "old", c.mode);
        // Each link names the next, the last the file, relative to where it stands.
        for (qsizetype i = 0; i < c.links.size(); ++i) {
            const QString at = folder + "/" + c.links[i];
            const QString next = folder + "/" + (i + 1 < c.links.size() ? c.links[i + 1] : c.file);
            ASSERT_TRUE(QFile::link(QFileInfo(at).absoluteDir().relativeFilePath(next), at));
        }
        const QString path = folder + "/item.ics";
        ASSERT_TRUE(platform::AtomicFile::write(path, "new", nullptr, c.owner));
        EXPECT_EQ(contentsOf(folder + "/" + c.written), "new");
        EXPECT_EQ(modeOf(folder + "/" + c.written), c.writtenMode);
        for (const QString& link : c.links)
            EXPECT_EQ(QFileInfo(folder + "/" + link).isSymLink(), c.owner == Owner::user) << link.toStdString();
        if (c.owner == Owner::program && !c.links.isEmpty()) {
            EXPECT_EQ(contentsOf(folder + "/" + c.file), "old") << "written through the link";
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Hidden | QDir::Files).filter(".item.ics.").size(), 0);
    }
}

// Leftovers are swept at start while other writes may already be under way (a picture saved as
// the history loads): a write's own temporary file is no leftover, and the write goes through.
TEST(AtomicFileTest, AWriteUnderWayKeepsItsTemporaryFileFromTheSweep)
{
    const QString folder = freshFolder("sweep");
    const QString path = folder + "/picture.png";
    testing::orvinta::DiskCalls disk;
    bool swept = false;
    disk.duringNextFileSync([&] {
        platform::AtomicFile::removeLeftovers(path);
        platform::AtomicFile::removeLeftoversIn(folder, [](const QString&) { return true; });
        swept = true;
    });
    QString error;
    EXPECT_TRUE(platform::AtomicFile::write(path, "picture", &error)) << error.toStdString();
    EXPECT_TRUE(swept);
    EXPECT_EQ(contentsOf(path), "picture");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { "picture.png" });
}

// In a folder of files with names of their own, the leftovers of every name the program writes
// there go, and nothing else.
TEST(AtomicFileTest, AFolderLosesTheLeftoversOfTheNamesWrittenThere)
{
    const QString folder = freshFolder("calendar");
    struct Entry {
        QString name;
        bool removed;
    };
    const Entry entries[] = {
        { ".4F2A.ics.a1B2c3", true },
        { ".other-item.ics.ZZZZZZ", true },
        { ".notes.txt.a1B2c3", false },
        { ".4F2A.ics.a1B2c", false },
        { "4F2A.ics", false },
        { "4F2A.ics.a1B2c3", false },
    };
    for (const Entry& e : entries)
        put(folder + "/" + e.name, "partial", 0600);
    platform::AtomicFile::removeLeftoversIn(folder, [](const QString& name) { return name.endsWith(".ics"); });
    for (const Entry& e : entries)
        EXPECT_EQ(!QFileInfo::exists(folder + "/" + e.name), e.removed) << e.name.toStdString();
}
