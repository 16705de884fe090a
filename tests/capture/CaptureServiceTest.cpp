// The capture service against a stand-in capture tool: a small script per case that logs its
// arguments and then behaves as scripted (exit status, error text, a file or none, Ctrl+C).
#include "capture/CaptureLogic.h"
#include "capture/CaptureService.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>

using testing::orvinta::waitUntil;

namespace {

// Gives each test its own temporary folder, settings file, Desktop and fake clock, so nothing
// carries over from one test to the next. Tests write a script with tool(), hand it to service(),
// and compare the outcome with the names that shotName() and recordingName() derive from the same
// fake clock.
class CaptureServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The paths below are built from this folder, so the test stops here if it could not be
        // made.
        ASSERT_TRUE(dir.isValid());
        platform::Platform::install<platform::Clock>(clock);
        desktop = dir.filePath("Desktop");
        defaults = std::make_unique<platform::Defaults>(dir.filePath("settings.json"));
    }

    // The clock is installed for the whole process, so the default one has to go back or later
    // tests would run on this fake.
    void TearDown() override { platform::Platform::install<platform::Clock>(platform::Clock::createDefault()); }

    // A tool that logs its arguments, one a line, then runs body. $target is its last argument.
    QString tool(const QString& body)
    {
        // The running number gives each script its own file, so a test can make a second tool
        // without overwriting the first. They still share one argument log.
        const QString path = dir.filePath(QStringLiteral("tool%1").arg(++tools));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The log is opened with ">", so it holds the arguments of the latest run alone. The empty
        // for loop walks through the arguments and leaves the last one in target. Both values go
        // into a single arg() call, so a "%1" inside the body would not be taken for a
        // placeholder.
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nfor target; do :; done\n%2\n")
                    .arg(argsLog(), body)
                    .toUtf8());
        // Closing writes out the buffered script and lets go of the file before it is run; a
        // system may refuse to execute a file that is still open for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Services made in one test share the same settings object, so a later one sees what an
    // earlier one stored. Tests that watch the seconds count up pass a short tick to avoid waiting
    // for real seconds.
    std::unique_ptr<CaptureService> service(const QString& toolPath, int tickMs = 1000)
    {
        return std::make_unique<CaptureService>(*defaults, CaptureService::Options { toolPath, desktop, tickMs });
    }

    QString argsLog() const { return dir.filePath("args.log"); }
    // Skipping empty parts removes the piece after the last newline, but would also hide an empty
    // argument. Without a log, as when no tool ran, the list is empty.
    QStringList loggedArgs() const
    {
        QFile f(argsLog());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // Both names depend on the fake time at the moment of the call. Call them before advancing the
    // clock again, or they no longer match the file the service named.
    QString shotName() const { return CaptureLogic::fileName("Orvinta Shot", "png", clock->now()); }
    QString recordingName() const { return CaptureLogic::fileName("Orvinta Recording", "mov", clock->now()); }

    // Runs one screenshot and waits for its outcome.
    QString shoot(CaptureService& s, CaptureMode mode, bool save)
    {
        // The spy is connected before the call, so a change announced while shoot() is still
        // running is counted too. The status is read after the first change seen.
        QSignalSpy outcome(&s, &CaptureService::changed);
        s.shoot(mode, save);
        EXPECT_TRUE(waitUntil([&] { return !outcome.isEmpty(); }, 20000));
        return s.status();
    }

    // The stand-in recorder has set up its Ctrl+C handling.
    bool recorderReady() const
    {
        // Stopping before the script has set its trap would end it with no movie written, so tests
        // wait for this file before they stop a recorder.
        return waitUntil([&] { return QFileInfo::exists(dir.filePath("ready")); }, 20000);
    }

    QStringList storedRecent() const
    {
        QStringList out;
        for (const QJsonValue& v : defaults->listValue("recent_captures").value_or(QJsonArray()))
            out << v.toString();
        return out;
    }

    // Declared before the settings, so it is destroyed after them and the folder outlives the
    // object that keeps its file there.
    QTemporaryDir dir;
    // SetUp only names this folder. The saving cases write into it without creating it first, so
    // the service has to make it before the tool runs. Tests that put files there beforehand
    // create it themselves.
    QString desktop;
    std::shared_ptr<testing::orvinta::FakeClock> clock = std::make_shared<testing::orvinta::FakeClock>();
    std::unique_ptr<platform::Defaults> defaults;
    int tools = 0;
};

TEST_F(CaptureServiceTest, ScreenshotOutcomesGiveTheirStatus)
{
    struct Case {
        const char* what;
        CaptureMode mode;
        bool save;
        QString body;
        QString status;
        QStringList args; // "$T" stands for the target
        bool remembered;
    };
    // Writes 300,000 characters to the error output. The picture is written after them, so a
    // service that did not keep reading would leave the tool stuck and no file would appear.
    const QString big = "head -c 300000 /dev/zero | tr '\\0' x >&2";
    // A saved shot needs the file itself: exit status 0 without one counts as cancelled, while for
    // a copy status 0 is enough. On failure the trimmed error text is shown, or the code when
    // there is no readable text. A tool ended by a signal reports 128 plus its number, so SIGTERM,
    // 15, gives 143.
    for (const Case& c : std::vector<Case> {
             { "saved", CaptureMode::screen, true, "printf png > \"$target\"", "Saved $N", { "-x", "$T" }, true },
             { "copied", CaptureMode::window, false, "exit 0", "Copied to the clipboard", { "-c", "-i", "-w" }, false },
             { "dismissed", CaptureMode::selection, true, "exit 0", "Cancelled", { "-i", "$T" }, false },
             { "copy failed", CaptureMode::screen, false, "exit 3", "Failed (code 3)", { "-c", "-x" }, false },
             { "error text", CaptureMode::window, true, "printf '  no window there\\n\\n' >&2; exit 1",
                 "Failed: no window there", { "-i", "-w", "$T" }, false },
             { "blocked", CaptureMode::screen, true, "echo 'x: could not create image from display' >&2; exit 1",
                 "The system blocked the capture: screen capture is not allowed for Orvinta", { "-x", "$T" }, false },
             { "not UTF-8", CaptureMode::screen, true, "printf '\\377\\376' >&2; exit 2", "Failed (code 2)",
                 { "-x", "$T" }, false },
             { "killed", CaptureMode::screen, true, "kill -TERM $$", "Failed (code 143)", { "-x", "$T" }, false },
             // More than a pipe holds: the tool must not block on it.
             { "long error", CaptureMode::screen, true, big + "; printf png > \"$target\"", "Saved $N", { "-x", "$T" },
                 true },
         }) {
        SCOPED_TRACE(c.what);
        // A new second gives a new file name. Without it, a later saving case would find the first
        // case's picture in its way and get a numbered name, which the expected status does not
        // have.
        clock->advance(1000);
        auto s = service(tool(c.body));
        const QString target = QDir(desktop).filePath(shotName());
        QString status = c.status;
        status.replace("$N", shotName());
        EXPECT_EQ(shoot(*s, c.mode, c.save), status);
        QStringList args = c.args;
        args.replaceInStrings("$T", target);
        EXPECT_EQ(loggedArgs(), args);
        EXPECT_EQ(s->recent().contains(target), c.remembered);
        // Holds for the blocked case as well: a refused capture changes the status text but not
        // the access flag.
        EXPECT_TRUE(s->hasAccess());
    }
}

TEST_F(CaptureServiceTest, LongErrorTextIsKeptCapped)
{
    auto s = service(tool("head -c 300000 /dev/zero | tr '\\0' x >&2; exit 1"));
    const QString status = shoot(*s, CaptureMode::screen, true);
    EXPECT_TRUE(status.startsWith("Failed: xxxx")) << status.left(40).toStdString();
    // The limit is 71,680 characters against the 300,000 written, so the text must be cut while
    // its start is still shown.
    EXPECT_LE(status.size(), 70 * 1024);
}

TEST_F(CaptureServiceTest, ATakenNameGetsANumberSoNothingIsReplaced)
{
    QDir().mkpath(desktop);
    // Cuts off ".png", four characters, so the number can be put where the service puts it. With
    // the plain name and (2) present, the next free one is (3).
    const QString base = shotName().chopped(4);
    for (const QString& name : { shotName(), base + " (2).png" }) {
        QFile f(QDir(desktop).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older");
    }
    auto s = service(tool("printf new > \"$target\""));
    EXPECT_EQ(shoot(*s, CaptureMode::screen, true), "Saved " + base + " (3).png");
    // The content is compared, not just the file's presence, because an overwritten file would
    // still exist.
    QFile older(QDir(desktop).filePath(shotName()));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), "older");

    // A tool that writes nothing is not taken for a success because of the older files.
    auto idle = service(tool("exit 0"));
    EXPECT_EQ(shoot(*idle, CaptureMode::selection, true), "Cancelled");
}

TEST_F(CaptureServiceTest, AToolThatCannotStart)
{
    auto s = service(dir.filePath("no-such-tool"));
    s->shoot(CaptureMode::screen, true);
    // Read straight after the call with no waiting: a failed start has to be reported before
    // shoot() returns. The same holds for the recording below.
    EXPECT_EQ(s->status(), "Could not take screenshot");
    s->toggleRecording();
    EXPECT_EQ(s->status(), "Could not start recording");
    EXPECT_FALSE(s->recording());
}

TEST_F(CaptureServiceTest, RecentListIsStoredAndMissingFilesDropAtCreation)
{
    QDir().mkpath(desktop);
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << QDir(desktop).filePath(QStringLiteral("f%1.png").arg(i));
        QFile f(paths.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    defaults->setList("recent_captures", QJsonArray::fromStringList({ paths[0], paths[1], paths[2] }));
    // Removed after the list is stored and before the service exists, so the service meets an
    // entry whose file has gone.
    QFile::remove(paths[1]);

    auto s = service(tool("printf png > \"$target\""));
    EXPECT_EQ(s->recent(), (QStringList { paths[0], paths[2] }));
    // Dropping a missing file changes the list in memory only; the stored list still has all three
    // until the next capture writes it anew.
    EXPECT_EQ(storedRecent(), (QStringList { paths[0], paths[1], paths[2] })) << "not rewritten at creation";

    shoot(*s, CaptureMode::screen, true);
    const QString shot = QDir(desktop).filePath(shotName());
    EXPECT_EQ(s->recent(), (QStringList { shot, paths[0], paths[2] }));
    EXPECT_EQ(storedRecent(), s->recent());

    s->forget(paths[0]);
    EXPECT_EQ(s->recent(), (QStringList { shot, paths[2] }));
    EXPECT_EQ(storedRecent(), s->recent());
    EXPECT_TRUE(QFileInfo::exists(paths[0])) << "the file stays";

    // Nine captures keep the newest eight.
    for (int i = 0; i < 9; ++i) {
        // Each shot needs its own second so that the last one carries the plain name expected
        // below. The two entries left from before and the oldest of the nine are pushed out.
        clock->advance(1000);
        shoot(*s, CaptureMode::screen, true);
    }
    EXPECT_EQ(s->recent().size(), 8);
    EXPECT_EQ(s->recent().first(), QDir(desktop).filePath(shotName()));
}

// Records until Ctrl+C, then finishes its movie; takes screenshots to the clipboard at once.
const char* kRecorder = "if [ \"$1\" = -v ]; then\n"
                        "  trap 'printf movie > \"$target\"; exit 0' INT\n"
                        "  : > \"$(dirname \"$0\")/ready\"\n"
                        "  while :; do sleep 0.05; done\n"
                        "fi";

TEST_F(CaptureServiceTest, RecordingRunsTheClockUntilStopped)
{
    // With a tick of 20 ms the count reaches five in about a tenth of a second.
    auto s = service(tool(kRecorder), 20);
    int changes = 0;
    QObject::connect(s.get(), &CaptureService::changed, [&] { ++changes; });
    s->toggleRecording();
    ASSERT_TRUE(s->recording());
    EXPECT_EQ(s->seconds(), 0);
    EXPECT_EQ(s->status(), "");
    const QString target = QDir(desktop).filePath(recordingName());
    ASSERT_TRUE(recorderReady());
    ASSERT_TRUE(waitUntil([&] { return s->seconds() >= 5; }));
    // The script logs its arguments before it creates the ready file, so the log is complete by
    // now.
    EXPECT_EQ(loggedArgs(), (QStringList { "-v", "-x", target }));

    // The second toggle asks the recorder to stop. The shell runs its trap once the current short
    // sleep is over, then writes the movie and exits, so the end is waited for and not expected at
    // once.
    s->toggleRecording();
    ASSERT_TRUE(waitUntil([&] { return !s->recording(); }));
    const int last = s->seconds();
    EXPECT_GE(last, 5);
    EXPECT_EQ(s->status(), "Saved " + recordingName());
    EXPECT_EQ(s->recent(), (QStringList { target }));
    // Five ticks long, enough for a timer left running to move the count.
    QTest::qWait(100);
    EXPECT_EQ(s->seconds(), last) << "the clock stops with the recording";

    // A screenshot during a recording leaves the recording alone.
    clock->advance(1000);
    // The second recorder signals through the same file. Left in place, it would make
    // recorderReady() return before the new trap is set.
    QFile::remove(dir.filePath("ready"));
    s->toggleRecording();
    ASSERT_TRUE(s->recording());
    EXPECT_EQ(s->seconds(), 0) << "reset at the next start";
    ASSERT_TRUE(recorderReady());
    // The same script serves both: its first argument is now "-c", so it skips the recording
    // branch and exits with 0 straight away, while the recorder keeps running as a process of its
    // own.
    s->shoot(CaptureMode::screen, false);
    ASSERT_TRUE(waitUntil([&] { return s->status() == "Copied to the clipboard"; }));
    EXPECT_TRUE(s->recording());
    s->toggleRecording();
    ASSERT_TRUE(waitUntil([&] { return !s->recording(); }));
    EXPECT_EQ(s->recent().first(), QDir(desktop).filePath(recordingName()));
}

// A recording that leaves no file, or one its recorder could not finish (a movie without its
// index, which no player opens), is a failure and stays off the list.
TEST_F(CaptureServiceTest, RecordingThatFailsIsNotListed)
{
    struct Case {
        QString body, status;
    };
    // The recorders end by themselves, without a second toggle. Of several error lines the last is
    // shown, so "starting" does not appear. In the third row a file does exist, but the exit
    // status of 1 outweighs it.
    for (const Case& c : std::vector<Case> {
             { "exit 1", "Recording failed." },
             { "echo 'starting' >&2; echo 'ffmpeg was not found' >&2; exit 1", "Recording failed: ffmpeg was not found" },
             { "printf ftyp > \"$target\"; echo 'the recording could not be finished' >&2; exit 1",
                 "Recording failed: the recording could not be finished" },
         }) {
        SCOPED_TRACE(c.body.toStdString());
        auto s = service(tool(c.body));
        s->toggleRecording();
        ASSERT_TRUE(waitUntil([&] { return !s->recording(); }));
        EXPECT_EQ(s->status(), c.status);
        EXPECT_TRUE(s->recent().isEmpty());
        clock->advance(1000);
    }
}

TEST_F(CaptureServiceTest, QuitDuringARecordingFinishesTheMovie)
{
    auto s = service(tool(kRecorder));
    s->toggleRecording();
    ASSERT_TRUE(s->recording());
    ASSERT_TRUE(recorderReady());
    const QString target = QDir(desktop).filePath(recordingName());
    // Has to wait for the recorder itself: the checks below follow directly, with no polling, and
    // expect the movie to be there already. A version that returned early would lose the list
    // entry at quit.
    s->finishRecording();
    EXPECT_FALSE(s->recording());
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_FALSE(defaults->hasUnsavedChanges());
    // A second settings object reads the file from disk, which shows that the list was written out
    // and not just held in memory.
    platform::Defaults reread(defaults->filePath());
    EXPECT_EQ(reread.listValue("recent_captures").value_or(QJsonArray()), QJsonArray { target });
}

// A recording under way is noted in the settings until its end is seen. The next launch lists
// the movie its recorder finished after the program had gone, once: only a finished one, and only
// a recording of ours on the Desktop, whatever else the settings name.
TEST_F(CaptureServiceTest, AMovieFinishedAfterTheProgramWentIsListedAtTheNextLaunch)
{
    {
        // The inner block ends this service before the rows below create theirs, so each of those
        // stands for a new launch.
        auto s = service(tool(kRecorder));
        s->toggleRecording();
        ASSERT_TRUE(recorderReady());
        EXPECT_EQ(defaults->stringValue("recording_in_progress"), QDir(desktop).filePath(recordingName()));
        s->toggleRecording();
        ASSERT_TRUE(waitUntil([&] { return !s->recording(); }));
        EXPECT_FALSE(defaults->contains("recording_in_progress")) << "its end was seen";
    }
    // The length of 16 is given because the data starts with a zero byte, where a plain C string
    // would end. The literal is split after \x08 because the f of "ftyp" is a hex digit and would
    // be read as part of the escape.
    const QByteArray finished("\0\0\0\x08" "ftyp" "\0\0\0\x08" "moov", 16);
    const QByteArray unfinished("\0\0\0\x08" "ftyp" "\0\0\0\0" "mdat", 16);
    struct Case {
        const char* what;
        QString path;
        QByteArray movie;
        bool listed;
    };
    QDir().mkpath(desktop);
    // The first row meets all the conditions and the others break one each: the content, the
    // folder or the file name.
    const Case cases[] = {
        { "finished", desktop + "/Orvinta Recording 1.mov", finished, true },
        { "not finished", desktop + "/Orvinta Recording 2.mov", unfinished, false },
        { "not on the Desktop", dir.filePath("Orvinta Recording 3.mov"), finished, false },
        { "not a recording of ours", desktop + "/holiday.mov", finished, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile movie(c.path);
        ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
        movie.write(c.movie);
        movie.close();
        defaults->setList("recent_captures", {});
        // Written by hand to leave the settings as a program that went away during a recording
        // would. It must be in place before the service starts looking for leftovers.
        defaults->setString("recording_in_progress", c.path);
        auto s = service(tool("exit 0"));
        s->stopLeftoverRecordings();
        // The note has to go in each row, also when the movie is refused, or the same file would
        // be looked at again at every launch.
        ASSERT_TRUE(waitUntil([&] { return !defaults->contains("recording_in_progress"); }, 20000));
        EXPECT_EQ(s->recent().contains(c.path), c.listed);
    }
}

TEST_F(CaptureServiceTest, RequestingAccessIsRememberedAndAccessStaysOn)
{
    auto s = service(tool("exit 0"));
    EXPECT_TRUE(s->hasAccess());
    int changes = 0;
    QObject::connect(s.get(), &CaptureService::changed, [&] { ++changes; });
    s->requestAccess();
    EXPECT_TRUE(defaults->boolValue("screen_access_asked", false));
    s->requestAccess();
    s->setHasAccess(true);
    // Two requests and one assignment make three, although access was on from the start, so a
    // notification does not mean that the value changed.
    EXPECT_EQ(changes, 3) << "every assignment notifies";
    EXPECT_TRUE(s->hasAccess());
}

} // namespace
