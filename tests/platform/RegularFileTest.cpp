#include "platform/RegularFile.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::RegularFile::readBounded;
using platform::RegularFile::Status;

namespace {

QString folder()
{
    const QString dir = testing::orvinta::homeDir() + "/regular-file";
    QDir().mkpath(dir);
    return dir;
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

struct Case {
    const char* name;
    // Makes what lies at the path.
    std::function<void(const QString& path)> make;
    qint64 bound;
    Status status;
    QByteArray bytes;
};

} // namespace

// Whatever lies at a user's path, the read ends and gives the file's bytes only for a regular file
// within the bound: a device or a pipe is never read, a link is followed to what it names.
TEST(RegularFileTest, ReadsOnlyRegularFilesWithinTheBound)
{
    const QString dir = folder();
    const std::vector<Case> cases = {
        { "small file", [](const QString& p) { write(p, "[1,2]"); }, 64, Status::Read, "[1,2]" },
        { "empty file", [](const QString& p) { write(p, ""); }, 64, Status::Read, "" },
        { "exactly the bound", [](const QString& p) { write(p, "12345678"); }, 8, Status::Read, "12345678" },
        { "one byte past the bound", [](const QString& p) { write(p, "123456789"); }, 8, Status::TooLarge, "" },
        { "nothing there", [](const QString&) {}, 64, Status::Missing, "" },
        { "link to a regular file", [&](const QString& p) {
              write(dir + "/target", "linked");
              QFile::link(dir + "/target", p);
          }, 64, Status::Read, "linked" },
        { "dangling link", [&](const QString& p) { QFile::link(dir + "/nowhere", p); }, 64, Status::Missing, "" },
        { "link to an endless device", [](const QString& p) { QFile::link("/dev/zero", p); }, 1 << 20, Status::NotRegular, "" },
        { "link to an empty-sized device", [](const QString& p) { QFile::link("/dev/urandom", p); }, 1 << 20, Status::NotRegular, "" },
        { "pipe without a writer", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }, 64, Status::NotRegular, "" },
        { "folder", [](const QString& p) { QDir().mkpath(p); }, 64, Status::NotRegular, "" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + QString("/case-%1.desktop").arg(n++);
        c.make(path);
        const auto result = readBounded(path, c.bound);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.bytes, c.bytes);
    }
}

TEST(RegularFileTest, AFileThatCannotBeOpenedSaysWhy)
{
    const QString path = folder() + "/loop";
    QFile::link(path, path);
    const auto result = readBounded(path, 64);
    EXPECT_EQ(result.status, Status::Failed);
    EXPECT_EQ(result.error, "Too many levels of symbolic links");
}
