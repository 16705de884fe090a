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

// The head of a file (what tells its kind) is read from a regular file of any size, never from
// a pipe or a device.
TEST(RegularFileTest, ReadsTheHeadOfRegularFilesOnly)
{
    const QString dir = folder();
    const std::vector<Case> cases = {
        { "short file", [](const QString& p) { write(p, "%PDF"); }, 8, Status::Read, "%PDF" },
        { "longer than the head", [](const QString& p) { write(p, "0123456789"); }, 4, Status::Read, "0123" },
        { "sparse 64 GB file", [](const QString& p) {
              write(p, "head");
              ASSERT_TRUE(QFile::resize(p, qint64(64) << 30));
          }, 6, Status::Read, QByteArray("head\0\0", 6) },
        { "link to an endless device", [](const QString& p) { QFile::link("/dev/zero", p); }, 64, Status::NotRegular, "" },
        { "pipe without a writer", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }, 64, Status::NotRegular, "" },
        { "nothing there", [](const QString&) {}, 64, Status::Missing, "" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + QString("/head-%1").arg(n++);
        c.make(path);
        const auto result = platform::RegularFile::readHead(path, c.bound);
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

namespace {

using platform::RegularFile::LinePosition;
using platform::RegularFile::LineReader;

struct ReadLines {
    LineReader::Lines result;
    QList<QByteArray> lines;
};

// The lines a reader hands over, one by one, with what the read says.
ReadLines readLines(LineReader& reader, const QString& path, LinePosition from, LineReader::LastLine last)
{
    ReadLines out;
    out.result = reader.read(QFile::encodeName(path).toStdString(), from, last, [&](const char* text, size_t length) {
        QByteArray run(text, qsizetype(length));
        // Whole lines only: the run ends with a line feed unless it is the file's unfinished last line.
        while (!run.isEmpty()) {
            const qsizetype feed = run.indexOf('\n');
            out.lines << (feed < 0 ? run : run.left(feed + 1));
            run = feed < 0 ? QByteArray() : run.mid(feed + 1);
        }
    });
    return out;
}

} // namespace

// Lines come whole and in order however the chunks fall; a line over the bound is passed over
// and counted, the lines around it read; an unfinished last line waits for its line feed unless
// asked for.
TEST(RegularFileTest, ReadsWholeLinesInChunksAndPassesOverLongOnes)
{
    const QString path = folder() + "/log.jsonl";
    const QByteArray longLine = QByteArray(40, 'x') + "\n";
    struct Case {
        const char* name;
        QByteArray text;
        LinePosition from;
        LineReader::LastLine last;
        QList<QByteArray> lines;
        LinePosition end;
        qint64 longLines;
    };
    using LastLine = LineReader::LastLine;
    const std::vector<Case> cases = {
        { "short lines across chunks", "a\nbb\nccccccc\nddddddddddd\n", {}, LastLine::Waits,
            { "a\n", "bb\n", "ccccccc\n", "ddddddddddd\n" }, { 25, false }, 0 },
        { "a line as long as the bound", "0123456789abcde\nx\n", {}, LastLine::Waits, { "0123456789abcde\n", "x\n" }, { 18, false }, 0 },
        { "a line over the bound", "a\n" + longLine + "b\n", {}, LastLine::Waits, { "a\n", "b\n" }, { 45, false }, 1 },
        { "two lines over the bound", longLine + longLine + "c\n", {}, LastLine::Waits, { "c\n" }, { 84, false }, 2 },
        { "an unfinished line waits", "a\nbb", {}, LastLine::Waits, { "a\n" }, { 2, false }, 0 },
        { "an unfinished line counts", "a\nbb", {}, LastLine::Counts, { "a\n", "bb" }, { 4, false }, 0 },
        { "an unfinished long line stays passed over", "a\n" + QByteArray(40, 'y'), {}, LastLine::Counts, { "a\n" }, { 42, true }, 1 },
        { "from an offset", "a\nbb\nc\n", { 2, false }, LastLine::Waits, { "bb\n", "c\n" }, { 7, false }, 0 },
        { "from inside a line", "a\nbb\nc\n", { 3, true }, LastLine::Waits, { "c\n" }, { 7, false }, 0 },
        { "from inside a line that never ends", "a\nbbbbbb", { 3, true }, LastLine::Counts, {}, { 8, true }, 0 },
        { "lines ending in CR LF", "a\r\nb\r\n", {}, LastLine::Waits, { "a\r\n", "b\r\n" }, { 6, false }, 0 },
    };
    // Chunks of 4 bytes, lines of at most 16.
    LineReader reader(4, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(path, c.text);
        const ReadLines got = readLines(reader, path, c.from, c.last);
        EXPECT_EQ(got.result.status, Status::Read);
        EXPECT_EQ(got.lines, c.lines);
        EXPECT_EQ(got.result.end, c.end);
        EXPECT_EQ(got.result.longLines, c.longLines);
    }

    // A long line still being written is passed over from where the last read stopped.
    write(path, "a\n" + QByteArray(30, 'z'));
    const ReadLines first = readLines(reader, path, {}, LastLine::Waits);
    EXPECT_EQ(first.lines, QList<QByteArray> { "a\n" });
    ASSERT_EQ(first.result.end, (LinePosition { 32, true }));
    QFile grown(path);
    ASSERT_TRUE(grown.open(QIODevice::Append));
    grown.write("zzz\nnext\n");
    grown.close();
    const ReadLines second = readLines(reader, path, first.result.end, LastLine::Waits);
    EXPECT_EQ(second.lines, QList<QByteArray> { "next\n" });
    EXPECT_EQ(second.result.end, (LinePosition { 41, false }));
}

// What is not a regular file is never read, as with readBounded.
TEST(RegularFileTest, ReadsLinesOnlyOfRegularFiles)
{
    const QString dir = folder();
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        Status status;
    };
    const std::vector<Case> cases = {
        { "nothing there", [](const QString&) {}, Status::Missing },
        { "pipe without a writer", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }, Status::NotRegular },
        { "link to an endless device", [](const QString& p) { QFile::link("/dev/zero", p); }, Status::NotRegular },
        { "folder", [](const QString& p) { QDir().mkpath(p); }, Status::NotRegular },
    };
    LineReader reader(4096, 1 << 20);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + QString("/lines-%1.jsonl").arg(n++);
        c.make(path);
        const ReadLines got = readLines(reader, path, {}, LineReader::LastLine::Counts);
        EXPECT_EQ(got.result.status, c.status);
        EXPECT_TRUE(got.lines.isEmpty());
        EXPECT_EQ(got.result.end, LinePosition {});
    }
}

// A file of 64 GB that is one hole between two lines: the lines are read and the hole passed
// over as one long line, without reading its gigabytes.
TEST(RegularFileTest, PassesOverTheHoleOfAHugeSparseFile)
{
    const QString path = folder() + "/sparse.jsonl";
    const qint64 size = 64LL << 30;
    write(path, "first\n");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(size - 5));
    ASSERT_TRUE(f.seek(size - 5));
    f.write("\nlast");
    f.close();

    LineReader reader(64 * 1024, 1 << 20);
    const ReadLines got = readLines(reader, path, {}, LineReader::LastLine::Counts);
    EXPECT_EQ(got.result.status, Status::Read);
    EXPECT_EQ(got.lines, (QList<QByteArray> { "first\n", "last" }));
    EXPECT_EQ(got.result.longLines, 1);
    EXPECT_EQ(got.result.end, (LinePosition { quint64(size), false }));
    EXPECT_LT(got.result.bytesRead, quint64(64) << 20);
}
