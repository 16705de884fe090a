#include "platform/AtomicFile.h"
#include "platform/Defaults.h"
#include "platform/JsonFileStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <algorithm>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// What reaches the disk cannot be watched through a power cut here: the calls that make it do
// are. While recording, renames and folder syncs are noted in the order they are made.
namespace {

struct Call {
    enum Kind { Rename, SyncFolder } kind;
    QString renamedTo;
    ino_t folder = 0;
};

std::mutex g_mutex;
bool g_recording = false;
std::vector<Call> g_calls;

void note(Call call)
{
    std::lock_guard lock(g_mutex);
    if (g_recording)
        g_calls.push_back(std::move(call));
}

} // namespace

extern "C" int fsync(int fd)
{
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        note({ Call::SyncFolder, {}, st.st_ino });
    return real(fd);
}

extern "C" int rename(const char* from, const char* to)
{
    static auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    if (result == 0)
        note({ Call::Rename, QFile::decodeName(to), 0 });
    return result;
}

namespace {

QString freshFolder(const QString& name)
{
    const QString folder = testing::orvinta::homeDir() + "/" + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

ino_t inode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// A save is reported done only once the folder that holds the new name has been synced after the
// rename, so the rename itself survives a power cut.
TEST(AtomicFileTest, TheFolderIsSyncedAfterTheRename)
{
    const QString folder = freshFolder("synced");
    const QString path = folder + "/store.json";
    {
        std::lock_guard lock(g_mutex);
        g_calls.clear();
        g_recording = true;
    }
    ASSERT_TRUE(platform::AtomicFile::write(path, "[1]"));
    std::vector<Call> calls;
    {
        std::lock_guard lock(g_mutex);
        g_recording = false;
        calls.swap(g_calls);
    }
    const auto renamed = std::find_if(calls.begin(), calls.end(), [&](const Call& c) { return c.kind == Call::Rename && c.renamedTo == path; });
    ASSERT_NE(renamed, calls.end());
    const bool synced = std::any_of(renamed, calls.end(), [&](const Call& c) { return c.kind == Call::SyncFolder && c.folder == inode(folder); });
    EXPECT_TRUE(synced);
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
