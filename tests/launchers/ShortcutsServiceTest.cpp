/*
 * Tests the service with small shell scripts standing in for the helper, each written to give one
 * outcome: good output, bad bytes, a failing status or a hang. A test starts a listing or a run,
 * which returns at once, then waits for the loading or running state to clear before it reads
 * names or status. Where the number of starts or the exact arguments matter, the script appends
 * them to a log file that the test reads afterwards. Short time limits keep the hanging cases
 * brief.
 */
#include "ShortcutsTestSupport.h"
#include "launchers/ShortcutsService.h"
#include "platform/RunThenCallback.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <vector>

using testing::orvinta::waitUntil;
using testing::orvinta::writeScript;

namespace {

// The service against stub helpers written into a temporary folder.
class ShortcutsServiceTest : public ::testing::Test {
protected:
    QString stub(const QByteArray& body, bool executable = true)
    {
        // Stubs share one path, so a second stub in the same test replaces the first, also for a
        // service already made with it.
        return writeScript(dir.filePath("helper"), body, executable);
    }
    QString ranWith(ShortcutsService& service, const QString& name)
    {
        service.run(name);
        // These checks hold straight after the call, even with a helper that can't start. A run is
        // marked as going and the old status cleared first; the outcome arrives later.
        EXPECT_EQ(service.running(), name);
        EXPECT_TRUE(service.status().isEmpty());
        EXPECT_TRUE(waitUntil([&] { return !service.running(); }, 10000));
        return service.status();
    }
    bool listed(ShortcutsService& service)
    {
        service.load();
        return waitUntil([&] { return !service.loading(); }, 10000);
    }

    QTemporaryDir dir;
};

TEST_F(ShortcutsServiceTest, ListingParsesTheHelpersOutput)
{
    // The stub exits with 9 unless its first argument is list, so getting the names also proves
    // the argument.
    ShortcutsService service(stub("[ \"$1\" = list ] || exit 9\nprintf 'A\\n\\n  B  \\nA\\n'"));
    service.load();
    EXPECT_TRUE(service.loading());
    ASSERT_TRUE(waitUntil([&] { return !service.loading(); }, 10000));
    EXPECT_EQ(service.names(), (QStringList { "A", "B" }));
    EXPECT_TRUE(service.status().isEmpty());
}

TEST_F(ShortcutsServiceTest, ListingThatIsNotUtf8OrFailsOrHangsGivesNoNames)
{
    struct Case {
        const char* what;
        QByteArray body;
    };
    // The byte \377 can't occur in UTF-8, and it costs the valid name Good as well. In the second
    // case Early is printed before the hang, so a listing cut off at its limit gives up the part
    // already read.
    const Case cases[] = {
        { "not UTF-8", "printf 'Good\\nBad\\377\\n'" },
        { "stopped at the time limit", "echo Early; exec sleep 30" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShortcutsService service(stub(c.body));
        // The limits are in milliseconds, for a listing first and for a run second.
        service.setTimeLimits(1000, 1000);
        ASSERT_TRUE(listed(service));
        EXPECT_TRUE(service.names().isEmpty());
        EXPECT_TRUE(service.status().isEmpty());
    }
}

TEST_F(ShortcutsServiceTest, MissingOrNonExecutableHelperSaysSoAndStartsNothing)
{
    // The first pass uses a path with no file, the second a file without the execute bit; both
    // must give the same message.
    for (const bool present : { false, true }) {
        SCOPED_TRACE(present);
        const QString path = present ? stub("echo A", false) : dir.filePath("missing");
        ShortcutsService service(path);
        // The spy is connected before the load because this failure is reported within the call:
        // loading is already false and one change has been signalled when it returns.
        QSignalSpy spy(&service, &ShortcutsService::changed);
        service.load();
        EXPECT_FALSE(service.loading());
        EXPECT_TRUE(service.names().isEmpty());
        EXPECT_EQ(service.status(), "The shortcuts helper isn't installed.");
        EXPECT_EQ(spy.count(), 1);

        EXPECT_EQ(ranWith(service, "Backup"), "Could not run \u201CBackup\u201D");
    }
}

TEST_F(ShortcutsServiceTest, RunOutcomes)
{
    struct Case {
        const char* what;
        QByteArray body;
        const char* status;
    };
    // Ordinary output never reaches the status. Error output does only when the script fails and
    // the text is valid UTF-8; otherwise the general message is used.
    const Case cases[] = {
        { "exit 0, error output ignored", "echo out; echo noise >&2; exit 0", "Ran \u201CBackup\u201D" },
        { "exit 1, no error output", "echo out; exit 1", "\u201CBackup\u201D didn't finish" },
        { "exit 1 with an error", "printf 'Error: not found\\n' >&2; exit 1", "Error: not found" },
        { "error output not UTF-8", "printf 'bad \\377\\n' >&2; exit 1", "\u201CBackup\u201D didn't finish" },
        { "killed by a signal", "kill -9 $$", "\u201CBackup\u201D didn't finish" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShortcutsService service(stub(c.body));
        EXPECT_EQ(ranWith(service, "Backup"), QString::fromUtf8(c.status));
    }
}

TEST_F(ShortcutsServiceTest, NameReachesTheHelperAsOneArgumentAfterTheSeparator)
{
    const QString log = dir.filePath("args");
    // The stub puts brackets around each argument, so a name split at its spaces would show up as
    // extra pairs, and an expanded * or $(...) as different text.
    ShortcutsService service(stub("for a in \"$@\"; do printf '[%s]' \"$a\" >> '" + log.toUtf8() + "'; done"));
    EXPECT_EQ(ranWith(service, "-rf; $(touch x) *"), "Ran \u201C-rf; $(touch x) *\u201D");
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "[run][--][-rf; $(touch x) *]");
}

TEST_F(ShortcutsServiceTest, OneRunAtATimeAndAStuckRunIsStopped)
{
    const QString log = dir.filePath("runs");
    // The third argument is the name, after run and the separator. With exec the sleep takes the
    // shell's place, so stopping that one process ends the stub.
    ShortcutsService service(stub("echo \"$3\" >> '" + log.toUtf8() + "'; exec sleep 30"));
    // The run limit of 1.5 seconds is well below the 30 second sleep and the 10 second wait, so it
    // is the limit that ends the run.
    service.setTimeLimits(10000, 1500);
    service.run("Slow");
    service.run("Other"); // ignored while Slow runs
    EXPECT_EQ(service.running(), "Slow");
    ASSERT_TRUE(waitUntil([&] { return !service.running(); }, 10000));
    EXPECT_EQ(service.status(), "\u201CSlow\u201D didn't finish");
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A single line shows that the second request was dropped, not queued until the first had
    // ended.
    EXPECT_EQ(f.readAll(), "Slow\n");
}

TEST_F(ShortcutsServiceTest, ReloadWhileListingStartsNoSecondListingAndNamesStayMeanwhile)
{
    const QString log = dir.filePath("lists");
    const QString flag = dir.filePath("second");
    // The stub looks for the flag file only after its half second of sleep, so one script can
    // answer Old first and New once the flag exists.
    ShortcutsService service(stub("echo x >> '" + log.toUtf8() + "'\nsleep 0.5\nif [ -e '" + flag.toUtf8()
        + "' ]; then echo New; else echo Old; fi"));
    ASSERT_TRUE(listed(service));
    EXPECT_EQ(service.names(), QStringList { "Old" });

    // Creating the file is enough; it stays empty.
    QFile(flag).open(QIODevice::WriteOnly);
    service.load();
    service.load();
    EXPECT_EQ(service.names(), QStringList { "Old" }); // kept until the new listing arrives
    ASSERT_TRUE(waitUntil([&] { return !service.loading(); }, 10000));
    EXPECT_EQ(service.names(), QStringList { "New" });
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line comes from the first listing and one from the two later calls together.
    EXPECT_EQ(f.readAll(), "x\nx\n");
}

TEST_F(ShortcutsServiceTest, ListingAndRunMayOverlap)
{
    // Both branches sleep for half a second, so the listing and the run are under way together,
    // and neither may block or reset the other.
    ShortcutsService service(stub("if [ \"$1\" = list ]; then sleep 0.5; echo A; else sleep 0.5; fi"));
    service.load();
    service.run("A");
    EXPECT_TRUE(service.loading());
    EXPECT_EQ(service.running(), "A");
    ASSERT_TRUE(waitUntil([&] { return !service.loading() && !service.running(); }, 10000));
    EXPECT_EQ(service.names(), QStringList { "A" });
    EXPECT_EQ(service.status(), "Ran \u201CA\u201D");
}

// Shortcuts that run for minutes hold no thread the short jobs need (clipboard reads, thumbnails,
// reminder saves): with more of them stuck than the background pool has threads, a short job
// still runs and answers.
TEST_F(ShortcutsServiceTest, StuckRunsHoldNoThreadOfTheBackgroundPool)
{
    const QString started = dir.filePath("started");
    const QString helper = stub("echo x >> '" + started.toUtf8() + "'; exec sleep 1000");
    std::vector<std::unique_ptr<ShortcutsService>> services;
    for (int i = 0; i < 8; ++i) {
        services.push_back(std::make_unique<ShortcutsService>(helper));
        // The limit must outlast the short job below, since the test also checks that the runs are
        // still going when it answers.
        services.back()->setTimeLimits(10000, 5000);
        services.back()->run("Stuck");
    }
    // Waiting for eight marks makes sure that the stubs have really started before the short job
    // is handed in; otherwise it might simply get ahead of them.
    ASSERT_TRUE(waitUntil([&] {
        QFile f(started);
        return f.open(QIODevice::ReadOnly) && f.readAll().count('x') == 8;
    }, 20000));

    QObject context;
    bool answered = false;
    platform::runThenCallback([] { return true; }, &context, [&](bool) { answered = true; });
    EXPECT_TRUE(waitUntil([&] { return answered; }, 20000)) << "the short job waited behind the shortcuts";
    // Had a run ended by now, it could have freed a thread, and the answer would prove nothing.
    for (const auto& service : services)
        EXPECT_TRUE(service->running());
    // Their time limit ends them; nothing is left running for the tests that follow.
    EXPECT_TRUE(waitUntil([&] {
        return std::none_of(services.begin(), services.end(), [](const auto& s) { return s->running().has_value(); });
    }, 30000));
}

} // namespace
