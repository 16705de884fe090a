#include "platform/linux/XdgAutostartEntry.h"
#include "support/Deadline.h"
#include "support/MessageCatcher.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using platform::XdgAutostartEntry;
using Status = platform::LoginItem::Status;

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// An executable file standing in for the program, at a path with characters that need quoting.
QString makeProgram(const QString& name)
{
    const QString dir = testing::orvinta::homeDir() + "/opt/My Apps";
    QDir().mkpath(dir);
    const QString path = dir + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(XdgAutostartEntryTest, EntryLivesInTheConfigHomeAutostartFolder)
{
    EXPECT_EQ(XdgAutostartEntry::defaultEntryPath(),
        testing::orvinta::homeDir() + "/.config/autostart/com.orvinta.Orvinta.desktop");
}

TEST(XdgAutostartEntryTest, RegisterWritesTheEntryAndUnregisterRemovesIt)
{
    const QString entry = XdgAutostartEntry::defaultEntryPath();
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(entry).absolutePath()));
    XdgAutostartEntry item(entry, makeProgram("orvinta"));
    EXPECT_EQ(item.status(), Status::NotRegistered);

    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), Status::Enabled);
    const QString text = readAll(entry);
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nName=Orvinta\n"));
    EXPECT_TRUE(text.contains("\nExec=\"" + testing::orvinta::homeDir() + "/opt/My Apps/orvinta\"\n")) << text.toStdString();

    // Registering again replaces the entry rather than failing.
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_EQ(item.status(), Status::NotRegistered);
    // Removing what is not there is no failure.
    EXPECT_EQ(item.unregisterItem(), std::nullopt);
}

TEST(XdgAutostartEntryTest, ExecArgumentIsQuotedAndEscapedByTheDesktopEntryRules)
{
    const struct {
        const char* argument;
        const char* exec;
    } cases[] = {
        { "/usr/bin/orvinta", "/usr/bin/orvinta" },
        { "/opt/My Apps/orvinta", "\"/opt/My Apps/orvinta\"" },
        { "/opt/a\"b", "\"/opt/a\\\\\"b\"" },
        { "/opt/$HOME/`x`", "\"/opt/\\\\$HOME/\\\\`x\\\\`\"" },
        { "/opt/back\\slash", "\"/opt/back\\\\\\\\slash\"" },
        { "/opt/100%/orvinta", "/opt/100%%/orvinta" },
        { "/opt/a;b&c|d", "\"/opt/a;b&c|d\"" },
        { "/opt/it's", "\"/opt/it's\"" },
        { "/opt/line\nbreak", "\"/opt/line\\nbreak\"" },
        { "/opt/~user/(x)*?#<>", "\"/opt/~user/(x)*?#<>\"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(XdgAutostartEntry::execArgument(QString::fromUtf8(c.argument)), QString::fromUtf8(c.exec)) << c.argument;
}

TEST(XdgAutostartEntryTest, AnEntrySwitchedOffByTheDesktopNeedsTheUsersWord)
{
    const QString entry = testing::orvinta::homeDir() + "/autostart-test/orvinta.desktop";
    XdgAutostartEntry item(entry, makeProgram("orvinta"));
    ASSERT_EQ(item.registerItem(), std::nullopt);
    for (const char* line : { "Hidden=true", "X-GNOME-Autostart-enabled=false" }) {
        QFile f(entry);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[Desktop Entry]\nType=Application\nExec=orvinta\n") + line + "\n");
        f.close();
        EXPECT_EQ(item.status(), Status::RequiresApproval) << line;
    }
    // Registering writes a fresh entry, which turns it on again.
    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), Status::Enabled);
}

TEST(XdgAutostartEntryTest, FailuresComeBackAsReasons)
{
    XdgAutostartEntry missing(testing::orvinta::homeDir() + "/x/orvinta.desktop", testing::orvinta::homeDir() + "/nope");
    EXPECT_EQ(missing.status(), Status::NotFound);
    EXPECT_TRUE(missing.registerItem().has_value());

    // The autostart folder's place is taken by a file.
    const QString blocked = testing::orvinta::homeDir() + "/blocked";
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    XdgAutostartEntry item(blocked + "/orvinta.desktop", makeProgram("orvinta"));
    const auto error = item.registerItem();
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    EXPECT_EQ(item.status(), Status::NotRegistered);
}

} // namespace

// Whatever lies in the entry's place, its status comes back at once: a pipe no one writes to, a
// link to an endless device or a 1 GB line is not read (and counts as registered, as an unreadable
// entry always has), and is named once.
TEST(XdgAutostartEntryTest, AnEntryThatIsNoSmallRegularFileIsNotRead)
{
    const QString folder = testing::orvinta::homeDir() + "/autostart-kinds";
    QDir().mkpath(folder);
    const QString program = makeProgram("orvinta");
    struct Case {
        const char* name;
        std::function<bool(const QString& path)> make;
    } cases[] = {
        { "pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; } },
        { "endless device", [](const QString& p) { return QFile::link("/dev/zero", p); } },
        { "1 GB line", [](const QString& p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.write("[Desktop Entry]\nHidden=") > 0 && f.resize(qint64(1) << 30);
         } },
    };
    testing::orvinta::MessageCatcher messages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + "/" + c.name + ".desktop";
        ASSERT_TRUE(c.make(path));
        const auto status = testing::orvinta::endsWithin(20000, [path, program] { return XdgAutostartEntry(path, program).status(); });
        ASSERT_TRUE(status) << "the status never came";
        EXPECT_EQ(*status, Status::Enabled);
        EXPECT_EQ(messages.containing(path + " is not read").size(), 1);
    }
}
