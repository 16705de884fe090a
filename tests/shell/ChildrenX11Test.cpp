// The processes the real program starts end with it, however it ends, and what they were doing
// is not lost: a shortcut that ignores SIGTERM, and the children it started, end after a quit or
// a crash; an encoder that ignores signals holds no quit and runs on after none; a movie finished
// after a crash is listed at the next launch.
#include "OpenPanel.h"
#include "support/DBusSession.h"
#include "support/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testing::orvinta::OpenPanel;
using testing::orvinta::processAlive;
using testing::orvinta::waitUntil;
using testing::orvinta::xdotool;

// Generous for a busy machine: a quit, or the grace a child has, and some.
constexpr int kQuitMs = 8000;
constexpr int kEndedMs = 30000;

// Where the open panel shows the shortcuts tab's first cell, and the capture tab's Record button.
const QStringList kFirstShortcut { "460", "112" };
const QStringList kRecord { "950", "74" };

// Clicks at until done holds: until the panel has taken the pointer, a click may go nowhere.
bool clickUntil(const QStringList& at, const std::function<bool()>& done)
{
    for (int i = 0; i < 20 && !done(); ++i) {
        xdotool(QStringList { "mousemove" } + at + QStringList { "click", "1" });
        waitUntil(done, 1000);
    }
    return done();
}

// The pids a script wrote on one line to file, once the line is whole.
QList<qint64> pidsIn(const QString& file)
{
    QFile f(file);
    const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    QList<qint64> pids;
    if (text.endsWith('\n')) {
        for (const QByteArray& pid : text.trimmed().split(' '))
            pids << pid.toLongLong();
    }
    return pids;
}

QString desktop() { return testing::orvinta::homeDir() + "/Desktop"; }

// The recordings on the Desktop.
QStringList recordings() { return QDir(desktop()).entryList({ "Orvinta Recording*.mov" }, QDir::Files); }

// The program's capture helper among its children.
qint64 captureHelperOf(qint64 program)
{
    for (qint64 child : testing::orvinta::childrenOf(program)) {
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(child)).endsWith("/orvinta-capture"))
            return child;
    }
    return 0;
}

QStringList storedRecent()
{
    QFile f(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Orvinta/settings.json");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).object().value("recent_captures").toArray())
        out << v.toString();
    return out;
}

const QByteArray kCaptureTab = "{\"onboarding_done\": true, \"selected_tab\": \"capture\", \"disabled_tabs\": \"\"}\n";

// A shortcut that ignores SIGTERM, and the child it started, which ignores it too, end with the
// program, whether it quits or dies: its ten-minute limit ends with the program, so nothing
// else would end them.
TEST(ChildrenX11Test, AShortcutThatIgnoresTheStopEndsWithTheProgram)
{
    testing::orvinta::DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + "/Orvinta/shortcuts";
    ASSERT_TRUE(QDir().mkpath(folder));
    QTemporaryDir dir;
    const QString started = dir.filePath("started");
    QFile script(folder + "/Stubborn");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ntrap '' TERM\nsleep 1000 &\necho \"$$ $!\" > '" + QFile::encodeName(started) + "'\nsleep 1000\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    for (const int way : { SIGTERM, SIGKILL }) {
        SCOPED_TRACE(way == SIGTERM ? "quit" : "crash");
        QFile::remove(started);
        OpenPanel program("{\"onboarding_done\": true, \"selected_tab\": \"shortcuts\"}\n");
        ASSERT_TRUE(program.isOpen());
        ASSERT_TRUE(clickUntil(kFirstShortcut, [&] { return pidsIn(started).size() == 2; })) << "the shortcut did not start";
        const QList<qint64> pids = pidsIn(started);

        ::kill(pid_t(program.process().processId()), way);
        ASSERT_TRUE(waitUntil([&] { return program.process().state() == QProcess::NotRunning; }, kQuitMs));
        EXPECT_TRUE(waitUntil([&] { return !processAlive(pids[0]) && !processAlive(pids[1]); }, kEndedMs))
            << "the shortcut or its child runs on";
        for (qint64 pid : pids)
            ::kill(pid_t(pid), SIGKILL);
    }
}

// The recorder finishes its movie when the program dies mid-recording; the next launch finds that
// movie and lists it among the recent captures.
TEST(ChildrenX11Test, AMovieFinishedAfterACrashIsListedAtTheNextLaunch)
{
    testing::orvinta::DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    QDir(desktop()).removeRecursively();
    QString movie;
    {
        OpenPanel program(kCaptureTab);
        ASSERT_TRUE(program.isOpen());
        // The movie has begun once the encoder wrote its first bytes.
        ASSERT_TRUE(clickUntil(kRecord, [&] { return recordings().size() == 1; })) << "the recording did not start";
        movie = desktop() + "/" + recordings().first();
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(movie).size() > 0; }, 20000));
        const qint64 recorder = captureHelperOf(program.process().processId());
        ASSERT_GT(recorder, 0);
        ::kill(pid_t(program.process().processId()), SIGKILL);
        ASSERT_TRUE(waitUntil([&] { return !processAlive(recorder); }, kEndedMs)) << "the recorder runs on";
    }
    ASSERT_FALSE(storedRecent().contains(movie));

    testing::orvinta::RunningProgram next({});
    ASSERT_TRUE(next.showedFirstFrame());
    EXPECT_TRUE(waitUntil([&] { return storedRecent().contains(movie); }, 20000)) << "the movie is not listed";
}

// An encoder that ignores every signal neither holds the quit nor runs on after it: the program
// ends at once, and the recorder ends its encoder, and itself, once their grace is over.
TEST(ChildrenX11Test, AnEncoderThatIgnoresSignalsHoldsNoQuitAndRunsOnAfterNone)
{
    testing::orvinta::DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    QDir(desktop()).removeRecursively();
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("encoder.pid");
    QFile encoder(dir.filePath("ffmpeg"));
    ASSERT_TRUE(encoder.open(QIODevice::WriteOnly));
    encoder.write("#!/bin/sh\ntrap '' INT TERM HUP\nfor out; do :; done\nprintf ftyp > \"$out\"\necho $$ > '"
        + QFile::encodeName(pidFile) + "'\nwhile :; do sleep 0.05; done\n");
    encoder.close();
    encoder.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The program and its recorder find this encoder first.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()) + ":" + path);
    OpenPanel program(kCaptureTab);
    qputenv("PATH", path);
    ASSERT_TRUE(program.isOpen());
    ASSERT_TRUE(clickUntil(kRecord, [&] { return pidsIn(pidFile).size() == 1; })) << "the recording did not start";
    const qint64 encoderPid = pidsIn(pidFile).first();
    const qint64 recorder = captureHelperOf(program.process().processId());
    ASSERT_GT(recorder, 0);

    program.process().terminate();
    EXPECT_TRUE(waitUntil([&] { return program.process().state() == QProcess::NotRunning; }, kQuitMs)) << "the quit was held";
    EXPECT_TRUE(waitUntil([&] { return !processAlive(encoderPid) && !processAlive(recorder); }, kEndedMs))
        << "the encoder or its recorder runs on";
    ::kill(pid_t(encoderPid), SIGKILL);
    ::kill(pid_t(recorder), SIGKILL);
}

} // namespace
