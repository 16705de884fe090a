#include "platform/Defaults.h"
#include "platform/SaveProblems.h"
#include "support/FullDisk.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

using platform::Defaults;
using platform::SaveProblems;

namespace {

QString settingsPath(const QString& name)
{
    const QString dir = testing::orvinta::homeDir() + "/cfg";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A settings file that cannot be written, even by root: its folder's name is taken by a file.
// Until unblock() is called.
class BlockedFolder {
public:
    explicit BlockedFolder(const QString& name)
        : m_folder(testing::orvinta::homeDir() + "/" + name)
    {
        QFile blocker(m_folder);
        m_blocked = blocker.open(QIODevice::WriteOnly);
    }
    bool isBlocked() const { return m_blocked; }
    QString file(const QString& name) const { return m_folder + "/" + name; }
    QString displayedFolder() const { return "in ~" + m_folder.mid(testing::orvinta::homeDir().size()); }
    bool unblock() { return QFile::remove(m_folder) && QDir().mkpath(m_folder); }

private:
    QString m_folder;
    bool m_blocked = false;
};

// The notices about path's folder among those spied on.
int noticesAbout(const QSignalSpy& spy, const QString& place)
{
    int count = 0;
    for (const auto& args : spy)
        count += args.at(1).toString() == place;
    return count;
}

} // namespace

// Each stored JSON value against each typed read: only the matching kind is read, anything
// else gives the caller's default.
TEST(DefaultsTest, TypedReadsKeepKindsApart)
{
    const QString path = settingsPath("kinds.json");
    writeFile(path, R"({
        "b_true": true, "b_false": false, "i_int": 42, "i_neg": -7, "d_frac": 2.5, "d_big": 1e300,
        "s_text": "hello", "s_number_text": "5", "s_bool_text": "true", "l_list": [1, "a"],
        "o_obj": {"k": 1}, "x_data": {"$data": "AAEC/w=="}, "n_null": null })");
    Defaults d(path);

    struct Row {
        const char* key;
        std::optional<bool> b;
        std::optional<qint64> i;
        std::optional<double> dbl;
        std::optional<QString> s;
        bool isList, isObject, isData;
    };
    const Row rows[] = {
        { "b_true", true, {}, {}, {}, false, false, false },
        { "b_false", false, {}, {}, {}, false, false, false },
        { "i_int", {}, 42, 42.0, {}, false, false, false },
        { "i_neg", {}, -7, -7.0, {}, false, false, false },
        { "d_frac", {}, {}, 2.5, {}, false, false, false },
        { "d_big", {}, {}, 1e300, {}, false, false, false },
        { "s_text", {}, {}, {}, QString("hello"), false, false, false },
        { "s_number_text", {}, {}, {}, QString("5"), false, false, false },
        { "s_bool_text", {}, {}, {}, QString("true"), false, false, false },
        { "l_list", {}, {}, {}, {}, true, false, false },
        { "o_obj", {}, {}, {}, {}, false, true, false },
        { "x_data", {}, {}, {}, {}, false, false, true },
        { "n_null", {}, {}, {}, {}, false, false, false },
        { "missing", {}, {}, {}, {}, false, false, false },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(d.boolValue(r.key), r.b);
        EXPECT_EQ(d.intValue(r.key), r.i);
        EXPECT_EQ(d.doubleValue(r.key), r.dbl);
        EXPECT_EQ(d.stringValue(r.key), r.s);
        EXPECT_EQ(d.listValue(r.key).has_value(), r.isList);
        EXPECT_EQ(d.objectValue(r.key).has_value(), r.isObject);
        EXPECT_EQ(d.dataValue(r.key).has_value(), r.isData);
    }
    EXPECT_EQ(d.dataValue("x_data"), QByteArray("\x00\x01\x02\xff", 4));
    EXPECT_TRUE(d.boolValue("s_bool_text", true));
    EXPECT_FALSE(d.boolValue("i_int", false));
    EXPECT_EQ(d.intValue("d_frac", 9), 9);
    EXPECT_EQ(d.stringValue("i_int", "dflt"), "dflt");
}

TEST(DefaultsTest, WritesAreVisibleAtOnceAndSignalOnlyRealChanges)
{
    Defaults d(settingsPath("writes.json"));
    QSignalSpy spy(&d, &Defaults::changed);
    d.setBool("flag", true);
    d.setBool("flag", true);
    d.setString("name", "x");
    d.setData("blob", QByteArray("\0z", 2));
    d.setDouble("nan", std::nan(""));
    EXPECT_EQ(d.boolValue("flag"), true);
    EXPECT_EQ(d.dataValue("blob"), QByteArray("\0z", 2));
    EXPECT_FALSE(d.stringValue("blob").has_value());
    EXPECT_FALSE(d.contains("nan"));
    d.remove("name");
    d.remove("name");
    QStringList keys;
    for (const auto& args : spy)
        keys << args.at(0).toString();
    EXPECT_EQ(keys, QStringList({ "flag", "name", "blob", "name" }));
}

TEST(DefaultsTest, SavesShortlyAfterAWriteAndReloads)
{
    const QString path = settingsPath("save.json");
    {
        Defaults d(path);
        d.setInt("count", 3);
        d.setList("list", QJsonArray { "a", "b" });
        EXPECT_TRUE(testing::orvinta::waitUntil([&] { return QFile::exists(path); }, 3000));
    }
    Defaults again(path);
    EXPECT_EQ(again.intValue("count"), 3);
    EXPECT_EQ(again.listValue("list"), (QJsonArray { "a", "b" }));
}

TEST(DefaultsTest, UnreadableFileIsMovedAsideAndKept)
{
    for (const QByteArray& bad : { QByteArray("{not json"), QByteArray("[1,2]"), QByteArray("\xff\xfe") }) {
        const QString path = settingsPath("bad.json");
        QFile::remove(path);
        writeFile(path, bad);
        QSignalSpy notices(&SaveProblems::shared(), &SaveProblems::notice);
        Defaults d(path);
        EXPECT_FALSE(d.contains("anything"));
        ASSERT_FALSE(d.movedAsidePath().isEmpty());
        // The user hears once where the old file went.
        ASSERT_TRUE(notices.wait(5000));
        EXPECT_EQ(notices.takeFirst(), (QVariantList { "Settings can't be read", "kept in ~/cfg" }));
        EXPECT_TRUE(d.movedAsidePath().startsWith(path + ".unreadable-"));
        EXPECT_EQ(readFile(d.movedAsidePath()), bad);
        d.setBool("fresh", true);
        d.flush();
        EXPECT_EQ(Defaults(path).boolValue("fresh"), true);
        EXPECT_EQ(readFile(d.movedAsidePath()), bad);
        QFile::remove(d.movedAsidePath());
    }
}

// A settings file far larger than settings grow would hold up every start and quit: it is set
// aside whole, like an unreadable one, and the settings start from their defaults.
TEST(DefaultsTest, ASettingsFileBeyondTheBoundIsMovedAsideAndKept)
{
    const QString path = settingsPath("huge.json");
    // Past the 8 MiB that settings never reach.
    const QByteArray huge = "{\"padding\": \"" + QByteArray(8 * 1024 * 1024, 'x') + "\"}";
    writeFile(path, huge);
    Defaults d(path);
    EXPECT_FALSE(d.contains("padding"));
    ASSERT_TRUE(d.movedAsidePath().startsWith(path + ".unreadable-"));
    EXPECT_EQ(readFile(d.movedAsidePath()), huge);
    d.setBool("fresh", true);
    ASSERT_TRUE(d.flush());
    EXPECT_EQ(Defaults(path).boolValue("fresh"), true);
    QFile::remove(d.movedAsidePath());
}

// The settings file is the user's alone; a link in its place is read once and then replaced by a
// file of our own, never written through.
TEST(DefaultsTest, SettingsAreTheUsersAloneAndNeverWrittenThroughALink)
{
    const QString outside = testing::orvinta::homeDir() + "/shared-settings.json";
    writeFile(outside, "{\"count\": 1}");
    const QString path = settingsPath("linked.json");
    ASSERT_TRUE(QFile::link(outside, path));
    Defaults d(path);
    EXPECT_EQ(d.intValue("count"), 1);
    d.setInt("count", 2);
    ASSERT_TRUE(d.flush());
    EXPECT_EQ(readFile(outside), "{\"count\": 1}");
    const QFileInfo written(path);
    EXPECT_FALSE(written.isSymLink());
    EXPECT_EQ(written.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(Defaults(path).intValue("count"), 2);
}

// A date reads back only from what setDate wrote: a number, text or data under the key is no
// date, and a date is neither data nor an object.
TEST(DefaultsTest, DatesAreAKindOfTheirOwn)
{
    const QString path = settingsPath("dates.json");
    writeFile(path, R"({
        "t_number": 1700000000, "t_text": "2026-03-14T09:30:00Z", "t_data": {"$data": "AAEC"},
        "t_bad": {"$date": "yesterday"}, "t_extra": {"$date": "2026-03-14T09:30:00.000Z", "x": 1} })");
    Defaults d(path);
    for (const char* key : { "t_number", "t_text", "t_data", "t_bad", "t_extra", "missing" }) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(d.dateValue(key).has_value());
    }

    const QDateTime when(QDate(2026, 3, 14), QTime(9, 30, 15, 250), QTimeZone(3600));
    d.setDate("when", when);
    EXPECT_EQ(d.dateValue("when"), when);
    EXPECT_FALSE(d.dataValue("when").has_value());
    EXPECT_FALSE(d.objectValue("when").has_value());
    EXPECT_FALSE(d.stringValue("when").has_value());
    d.flush();
    Defaults again(path);
    EXPECT_EQ(again.dateValue("when"), when);
}

TEST(DefaultsTest, FailedWriteIsKeptRetriedAndReportedOnce)
{
    BlockedFolder folder("blocked-settings");
    ASSERT_TRUE(folder.isBlocked());
    const QString path = folder.file("settings.json");
    QSignalSpy notices(&SaveProblems::shared(), &SaveProblems::notice);
    Defaults d(path);

    d.setInt("count", 1);
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return noticesAbout(notices, folder.displayedFolder()) > 0; }));
    EXPECT_EQ(notices.first().at(0).toString(), "Settings can't be saved");
    EXPECT_TRUE(d.hasUnsavedChanges());
    EXPECT_FALSE(d.flush());

    // Later changes fail as well, without telling the user again.
    d.setInt("count", 2);
    d.setString("name", "kept");
    EXPECT_FALSE(d.flush());
    EXPECT_EQ(noticesAbout(notices, folder.displayedFolder()), 1);
    EXPECT_EQ(d.intValue("count"), 2);

    // Once the folder can be written, the kept changes get there with no further change asked for.
    ASSERT_TRUE(folder.unblock());
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return !d.hasUnsavedChanges(); }, 30000));
    EXPECT_TRUE(QFile::exists(path));
    Defaults reloaded(path);
    EXPECT_EQ(reloaded.intValue("count"), 2);
    EXPECT_EQ(reloaded.stringValue("name"), "kept");
}

// A full disk: the settings file keeps its old content rather than dropping to nothing, the user
// hears of it, and the change lands once there is room again.
TEST(DefaultsTest, FullDiskKeepsTheOldFileAndRetries)
{
    testing::orvinta::FullDisk disk("full-settings");
    const QString path = disk.folder() + "/settings.json";
    Defaults d(path);
    d.setInt("count", 1);
    ASSERT_TRUE(d.flush());
    const QByteArray before = readFile(path);
    ASSERT_FALSE(before.isEmpty());

    QSignalSpy notices(&SaveProblems::shared(), &SaveProblems::notice);
    ASSERT_TRUE(disk.fill());
    d.setInt("count", 2);
    EXPECT_FALSE(d.flush());
    disk.free();
    EXPECT_EQ(readFile(path), before);
    EXPECT_TRUE(d.hasUnsavedChanges());
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return noticesAbout(notices, "in ~/full-settings") > 0; }));
    EXPECT_EQ(notices.first().at(0).toString(), "Settings can't be saved");

    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return !d.hasUnsavedChanges(); }, 30000));
    EXPECT_EQ(Defaults(path).intValue("count"), 2);
}

TEST(DefaultsTest, ChangesThatCannotBeSavedBeforeExitAreReportedOnStandardError)
{
    BlockedFolder folder("blocked-at-quit");
    ASSERT_TRUE(folder.isBlocked());
    const QString path = folder.file("settings.json");
    testing::internal::CaptureStderr();
    {
        Defaults d(path);
        d.setBool("flag", true);
    }
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(said.contains("Settings cannot be saved to " + path)) << said.toStdString();
    EXPECT_TRUE(said.contains("Settings could not be saved to " + path + "; the latest changes are lost"))
        << said.toStdString();
}

// Writes run on their own thread while changes keep coming: whatever the interleaving, the file
// ends up with the last value of every key, and a change made just before the end is not lost.
TEST(DefaultsTest, ChangesDuringWritesAllReachTheFile)
{
    const QString path = settingsPath("busy.json");
    {
        Defaults d(path);
        // Big enough that a write takes a while.
        d.setString("large", QString(4 << 20, QChar('x')));
        for (int i = 0; i < 60; ++i) {
            d.setInt("count", i);
            d.setInt(QString("key%1").arg(i % 5), i);
            // Now and then long enough for the save delay to pass and a write to start.
            if (i % 10 == 9)
                testing::orvinta::waitUntil([] { return false; }, 400);
        }
        d.setString("last", "just before the end");
    }
    Defaults reloaded(path);
    EXPECT_EQ(reloaded.intValue("count"), 59);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(reloaded.intValue(QString("key%1").arg(k)), 55 + k);
    EXPECT_EQ(reloaded.stringValue("last"), "just before the end");
    EXPECT_EQ(reloaded.stringValue("large")->size(), 4 << 20);
}
