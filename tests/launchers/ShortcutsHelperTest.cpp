/*
 * Runs the built helper program as a separate process over a scripts folder inside a temporary
 * data home, and checks what it prints, how it exits and which processes it leaves alive. Most
 * tests put scripts in the folder and make one blocking call that returns status, output and error
 * output. The stop test starts the process itself, because it has to act while the script is still
 * running. The last test drives the same program through the service class. The fixture sets the
 * folder's path but creates nothing there, so a test that writes scripts must make the folder
 * first.
 */
#include "ShortcutsTestSupport.h"
#include "launchers/ShortcutsService.h"
#include "support/Processes.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using testing::orvinta::waitUntil;
using testing::orvinta::writeScript;

using testing::orvinta::processAlive;

namespace {

QString helperPath()
{
    return testing::orvinta::binaryDir() + "/src/shell/orvinta-shortcuts";
}

// The real helper over a scripts folder in a temporary data home.
class ShortcutsHelperTest : public ::testing::Test {
protected:
    // The folder is left uncreated so that the first test can see the helper make it.
    void SetUp() override { folder = home.path() + "/Orvinta/shortcuts"; }

    struct Result {
        int exit;
        QByteArray out;
        QByteArray err;
    };
    // Starts the helper over the temporary data home.
    void start(QProcess& p, const QStringList& args)
    {
        // The child gets a copy of the environment with one entry replaced, so this process's own
        // variables stay as they were.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home.path());
        p.setProcessEnvironment(env);
        p.start(helperPath(), args);
    }
    Result helper(const QStringList& args)
    {
        QProcess p;
        start(p, args);
        EXPECT_TRUE(p.waitForFinished(10000));
        // A helper that dies by a signal gives -1, which no test expects, so a crash cannot pass
        // for a refusal.
        return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError() };
    }

    QTemporaryDir home;
    QString folder;
};

TEST_F(ShortcutsHelperTest, FirstListMakesAPrivateFolder)
{
    const Result r = helper({ "list" });
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, "");
    const QFileInfo info(folder);
    ASSERT_TRUE(info.isDir());
    // The mask ignores the owner's bits: mode 0700 leaves 0, while 0755 would leave read and
    // execute bits for group and other.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther), 0);
}

TEST_F(ShortcutsHelperTest, ListsExecutableFilesSortedAndLeavesTheRestOut)
{
    QDir().mkpath(folder + "/Folder");
    QDir().mkpath(home.path() + "/elsewhere");
    writeScript(folder + "/Make a PDF", "exit 0");
    writeScript(folder + "/-dash", "exit 0");
    writeScript(folder + "/Backup", "exit 0");
    writeScript(folder + "/.hidden", "exit 0");
    writeScript(folder + "/notes.txt", "exit 0", false);
    // Output holds one name per line, so a name with a line break in it would read as two
    // shortcuts.
    writeScript(folder + "/two\nlines", "exit 0");
    writeScript(home.path() + "/elsewhere/real", "exit 0");
    // Links are judged by their target: one to an executable file is listed, one to a folder or to
    // nothing is not.
    QFile::link(home.path() + "/elsewhere/real", folder + "/Linked");
    QFile::link(home.path() + "/elsewhere", folder + "/LinkToFolder");
    QFile::link(folder + "/gone", folder + "/Dangling");
    // A name that is not UTF-8 (Qt's file names cannot hold one).
    const QByteArray latin1 = QFile::encodeName(folder) + "/caf\xe9";
    // Mode 0700 makes the file executable, so only its name can keep it off the list.
    const int fd = ::open(latin1.constData(), O_CREAT | O_WRONLY, 0700);
    ASSERT_GE(fd, 0);
    ::close(fd);

    const Result r = helper({ "list" });
    EXPECT_EQ(r.exit, 0);
    // Four of the eleven entries in the folder remain.
    EXPECT_EQ(r.out, "-dash\nBackup\nLinked\nMake a PDF\n");
}

TEST_F(ShortcutsHelperTest, RunPassesErrorOutputAndStatusAndDropsOutput)
{
    QDir().mkpath(folder);
    // Status 3 differs from the 1 and 2 the helper gives for its own refusals, so it can only come
    // from the script. The argument count of 0 shows that the name selects the script and is not
    // handed on to it.
    writeScript(folder + "/-dash name", "echo to-output; echo \"args:$#\" >&2; exit 3");
    const Result r = helper({ "run", "--", "-dash name" });
    EXPECT_EQ(r.exit, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "args:0\n");
}

// Stopped (its time limit, or the program ending), a run ends the script and whatever it
// started, even when they ignore SIGTERM. A script that ends on its own leaves what it started
// alone: an application a shortcut opens stays open.
TEST_F(ShortcutsHelperTest, AStoppedRunEndsAllItStartedAndOneThatEndsLeavesItAlone)
{
    struct Case {
        const char* what;
        QByteArray body;
        bool stopped;
    };
    // Both scripts record two process ids, their own and that of the background sleep. Ignored
    // signals are inherited, so after the trap in the first script its sleeps ignore SIGTERM too.
    const Case cases[] = {
        { "stopped while it runs", "trap '' TERM\nsleep 1000 &\necho \"$$ $!\" > \"$0.pids\"\nsleep 1000\n", true },
        { "ended on its own", "sleep 1000 &\necho \"$$ $!\" > \"$0.pids\"\nexit 0\n", false },
    };
    QDir().mkpath(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString script = writeScript(folder + "/Slow", c.body);
        // Both cases use the same script path, so ids left by the first would be taken for those
        // of the second.
        QFile::remove(script + ".pids");
        QProcess p;
        start(p, { "run", "--", "Slow" });
        QList<qint64> pids;
        // The shell creates the file before echo fills it, so the file existing is not enough. The
        // closing line break shows that both ids have been written.
        ASSERT_TRUE(waitUntil([&] {
            QFile f(script + ".pids");
            const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            pids.clear();
            for (const QByteArray& pid : text.trimmed().split(' '))
                pids << pid.toLongLong();
            return text.endsWith('\n');
        }, 10000));
        const qint64 started = pids.last();
        // The signal goes to the helper alone. The script ignores SIGTERM, so passing the same
        // signal on would not end it.
        if (c.stopped) {
            ::kill(pid_t(p.processId()), SIGTERM);
            EXPECT_TRUE(p.waitForFinished(20000));
            EXPECT_TRUE(waitUntil([&] { return !processAlive(pids.first()) && !processAlive(started); }, 20000))
                << "the script or what it started runs on";
        } else {
            ASSERT_TRUE(p.waitForFinished(10000));
            EXPECT_EQ(p.exitCode(), 0);
            // The pause gives a late kill time to show. The sleep is then killed here, since it
            // would otherwise outlive the test by many minutes.
            QTest::qWait(200);
            EXPECT_TRUE(processAlive(started));
            ::kill(pid_t(started), SIGKILL);
        }
    }
}

TEST_F(ShortcutsHelperTest, RunRefusesNamesOutsideTheFolderAndBadUsage)
{
    QDir().mkpath(folder + "/Folder");
    // The script is executable and leaves a marker file when it runs, so the check at the end
    // proves that it was never started.
    writeScript(home.path() + "/Orvinta/outside", "touch \"$0.ran\"");
    writeScript(folder + "/plain.txt", "exit 0", false);
    struct Case {
        QStringList args;
        int exit;
    };
    // A well-formed command whose name can't be run gives 1, and that includes an empty name after
    // the separator. A command of the wrong shape gives 2: no separator, no name, no command or an
    // unknown one.
    const Case cases[] = {
        { { "run", "--", "../outside" }, 1 },
        { { "run", "--", ".." }, 1 },
        { { "run", "--", "." }, 1 },
        { { "run", "--", "" }, 1 },
        { { "run", "--", "Folder" }, 1 },
        { { "run", "--", "plain.txt" }, 1 },
        { { "run", "--", "missing" }, 1 },
        { { "run", "outside" }, 2 },
        { { "run", "--" }, 2 },
        { {}, 2 },
        { { "delete" }, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = helper(c.args);
        EXPECT_EQ(r.exit, c.exit);
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(home.path() + "/Orvinta/outside.ran"));
}

TEST_F(ShortcutsHelperTest, ServiceListsAndRunsThroughTheRealHelper)
{
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // A child process inherits this environment by default, which is how the helper started by the
    // service finds the temporary folder.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QDir().mkpath(folder);
    writeScript(folder + "/Say hello", "echo \"Hello from $0\" >&2; exit 4");
    writeScript(folder + "/Fine", "exit 0");
    ShortcutsService service(helperPath());
    service.load();
    ASSERT_TRUE(waitUntil([&] { return !service.loading(); }, 10000));
    EXPECT_EQ(service.names(), (QStringList { "Fine", "Say hello" }));
    service.run("Say hello");
    ASSERT_TRUE(waitUntil([&] { return !service.running(); }, 10000));
    // The script prints its own $0, so the message shows that it was started by its full path. The
    // line break that echo adds is gone from the status.
    EXPECT_EQ(service.status(), "Hello from " + folder + "/Say hello");
    // With the home folder /home/a, seven characters long, the text is cut from position 8, past
    // the slash: /home/a/x becomes ~/x.
    EXPECT_EQ(ShortcutsService::folderText(), folder.startsWith(QDir::homePath() + "/")
            ? "~/" + folder.mid(QDir::homePath().size() + 1) : folder);
    qputenv("XDG_DATA_HOME", previous);
}

} // namespace
