// The capture helper on a private X server: the screen, the clipboard, a dragged selection, a
// clicked window, a cancel and a recording, driven through XTest (xdotool); and a recording whose
// program dies, or that an earlier run left going.
#include "capture/CaptureService.h"
#include "platform/Defaults.h"
#include "support/Processes.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>
#include <gmock/gmock.h>
#include <xcb/xcb.h>

using testing::orvinta::binaryDir;
using testing::orvinta::childrenOf;
using testing::orvinta::processAlive;
using testing::orvinta::waitUntil;

namespace {

// Ends, when the test does, processes no QProcess of the test holds.
struct Reaper {
    ~Reaper()
    {
        for (qint64 pid : pids) {
            if (processAlive(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
    }
    QList<qint64> pids;
};

// Waits until a recording has begun: the encoder writes its movie's beginning once it has its
// first frame (the frames that follow stay in its buffers until it finishes).
bool recordingBegan(const QString& path)
{
    return waitUntil([&] { return QFileInfo(path).size() > 0; }, 20000);
}

class CaptureHelperX11Test : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (QProcess* p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
            delete p;
        }
    }

    QProcess* start(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        auto* p = new QProcess;
        processes << p;
        p->setProcessEnvironment(env);
        p->start(program, args);
        EXPECT_TRUE(p->waitForStarted(5000)) << program.toStdString();
        return p;
    }
    static QString helperPath() { return binaryDir() + "/src/shell/orvinta-capture"; }
    QProcess* helper(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        return start(helperPath(), args, env);
    }

    static QByteArray run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(20000);
        return p.readAllStandardOutput();
    }
    static void xdotool(const QStringList& args) { run("xdotool", args); }

    // The top-level window under the pointer: the one that takes a click there.
    static xcb_window_t windowUnderPointer()
    {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
        const xcb_window_t under = pointer ? pointer->child : XCB_NONE;
        free(pointer);
        xcb_disconnect(c);
        return under;
    }

    // Waits until the helper's overlay covers the screen: it is the window under the pointer.
    static bool overlayShown()
    {
        QByteArray found;
        if (!waitUntil(
                [&] {
                    found = run("xdotool", { "search", "--onlyvisible", "--name", "Orvinta capture" }).trimmed();
                    return !found.isEmpty();
                },
                10000))
            return false;
        const xcb_window_t overlay = found.split('\n').first().toUInt();
        return waitUntil([&] { return windowUnderPointer() == overlay; }, 10000);
    }

    // A movie that plays: H.264 of the whole screen, of some length.
    static void expectMovie(const QString& path)
    {
        const QByteArray probe = run("ffprobe", { "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                    "stream=codec_name,width,height:format=duration", "-of", "default=nw=1", path });
        EXPECT_THAT(probe.toStdString(), ::testing::HasSubstr("codec_name=h264"));
        EXPECT_THAT(probe.toStdString(), ::testing::HasSubstr("width=1440"));
        const double duration = probe.mid(probe.indexOf("duration=") + 9).trimmed().toDouble();
        EXPECT_GT(duration, 0);
    }

    static bool finished(QProcess* p)
    {
        if (p->state() != QProcess::NotRunning)
            p->waitForFinished(20000);
        return p->state() == QProcess::NotRunning && p->exitStatus() == QProcess::NormalExit;
    }

    // A plain window of another program to capture.
    void showMessageWindow(const QString& geometry)
    {
        start("xmessage", { "-geometry", geometry, "a window to capture" });
        QByteArray window;
        ASSERT_TRUE(waitUntil(
            [&] {
                window = run("xdotool", { "search", "--onlyvisible", "--class", "Xmessage" }).trimmed();
                return !window.isEmpty();
            },
            10000));
        // The window manager has framed and placed it.
        ASSERT_TRUE(waitUntil(
            [&] { return run("xprop", { "-id", QString::fromLatin1(window.split('\n').first()), "WM_STATE" }).contains("Normal"); },
            10000));
    }

    // Captures the window under the given point by clicking it; a null image when the helper failed.
    QImage captureClickedWindow(const QPoint& at)
    {
        const QString path = dir.filePath("window.png");
        QProcess* p = helper({ "-i", "-w", path });
        EXPECT_TRUE(overlayShown());
        xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()) });
        xdotool({ "click", "1" });
        EXPECT_TRUE(finished(p));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        return QImage(path);
    }

    QTemporaryDir dir;
    QList<QProcess*> processes;
};

TEST_F(CaptureHelperX11Test, ScreenToPng)
{
    const QString path = dir.filePath("screen.png");
    QProcess* p = helper({ "-x", path });
    ASSERT_TRUE(finished(p));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    const QImage image(path);
    EXPECT_EQ(image.size(), QSize(1440, 900));
}

TEST_F(CaptureHelperX11Test, CopyLeavesThePictureOnTheClipboardForOthers)
{
    QProcess* p = helper({ "-c", "-x" });
    ASSERT_TRUE(finished(p));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    const QByteArray png = run("xclip", { "-selection", "clipboard", "-t", "image/png", "-o" });
    EXPECT_EQ(QImage::fromData(png, "PNG").size(), QSize(1440, 900));
}

TEST_F(CaptureHelperX11Test, DraggedSelectionGivesThatRectangle)
{
    const QString path = dir.filePath("selection.png");
    xdotool({ "mousemove", "100", "120" });
    QProcess* p = helper({ "-i", path });
    ASSERT_TRUE(overlayShown());
    xdotool({ "mousedown", "1" });
    xdotool({ "mousemove", "200", "180" });
    xdotool({ "mousemove", "340", "270" });
    xdotool({ "mouseup", "1" });
    ASSERT_TRUE(finished(p));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    EXPECT_EQ(QImage(path).size(), QSize(240, 150));
}

TEST_F(CaptureHelperX11Test, EscapeCancelsWithoutAWord)
{
    for (const QStringList& args : { QStringList { "-i", dir.filePath("a.png") }, QStringList { "-i", "-w", dir.filePath("b.png") },
             QStringList { "-c", "-i" } }) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess* p = helper(args);
        ASSERT_TRUE(overlayShown());
        // Until the overlay holds the keyboard, a key may go elsewhere; a busy machine can be slow.
        for (int i = 0; i < 30 && p->state() != QProcess::NotRunning; ++i) {
            xdotool({ "key", "Escape" });
            p->waitForFinished(300);
        }
        ASSERT_TRUE(finished(p));
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_EQ(p->readAllStandardError(), "");
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(CaptureHelperX11Test, ClickedWindow)
{
    showMessageWindow("300x200+500+300");
    const QImage image = captureClickedWindow({ 600, 380 });
    // The window with whatever frame the window manager gave it.
    EXPECT_GE(image.width(), 300);
    EXPECT_GE(image.height(), 200);
    EXPECT_LT(image.width(), 1440);
    EXPECT_LT(image.height(), 900);
}

// Over the window clicked lie what the program that asked keeps on screen (a closed panel's
// transparent window, the pill) and another program's overlay the pointer passes through: the
// capture is still the window under the pointer.
TEST_F(CaptureHelperX11Test, ClickedWindowUnderOverlaysAndTheCallersOwnWindows)
{
    showMessageWindow("300x200+600+100");
    const auto overlay = [](const QRect& area, bool takesInput) {
        auto w = std::make_unique<QWidget>(nullptr,
            Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
                | (takesInput ? Qt::WindowFlags() : Qt::WindowTransparentForInput));
        w->setGeometry(area);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    };
    // This test process stands in for the program: it is the helper's parent.
    const auto panel = overlay(QRect(239, 0, 962, 635), false);
    const auto pill = overlay(QRect(500, 90, 440, 60), true);
    const auto foreign = overlay(QRect(0, 0, 1440, 900), false);
    const QString foreignId = QString::number(foreign->winId());
    run("xprop", { "-id", foreignId, "-f", "_NET_WM_PID", "32c", "-set", "_NET_WM_PID", "1" });
    ASSERT_TRUE(waitUntil([&] { return run("xprop", { "-id", foreignId, "_NET_WM_PID" }).contains("= 1"); }));

    const QImage image = captureClickedWindow({ 700, 120 });
    // The message window with whatever frame the window manager gave it.
    EXPECT_GE(image.width(), 300);
    EXPECT_GE(image.height(), 200);
    EXPECT_LT(image.width(), 400);
    EXPECT_LT(image.height(), 300);
}

TEST_F(CaptureHelperX11Test, RecordingStoppedByInterruptIsAMovie)
{
    const QString path = dir.filePath("movie.mov");
    QProcess* p = helper({ "-v", "-x", path });
    ASSERT_TRUE(recordingBegan(path)) << p->readAllStandardError().toStdString();
    ASSERT_EQ(p->state(), QProcess::Running) << p->readAllStandardError().toStdString();
    ::kill(pid_t(p->processId()), SIGINT);
    ASSERT_TRUE(finished(p));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    expectMovie(path);
}

// Stop signals that come in a burst, as from a program whose threads die one after the other:
// the encoder is asked once and finishes its movie. A second interrupt would make it abort and
// leave a file without its index, which no player opens.
TEST_F(CaptureHelperX11Test, ABurstOfStopSignalsStillFinishesTheMovie)
{
    struct Case {
        const char* what;
        std::vector<int> sent;
    };
    const Case cases[] = {
        { "two terminations", { SIGTERM, SIGTERM } },
        { "two interrupts", { SIGINT, SIGINT } },
        { "an interrupt, then terminations", { SIGINT, SIGTERM, SIGTERM } },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("burst-%1.mov").arg(++n));
        QProcess* p = helper({ "-v", "-x", path });
        ASSERT_TRUE(recordingBegan(path)) << p->readAllStandardError().toStdString();
        for (const int number : c.sent) {
            ::kill(pid_t(p->processId()), number);
            // As far apart as a dying program's threads send them.
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        ASSERT_TRUE(finished(p));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        expectMovie(path);
    }
}

// The program dies while recording, as in a crash: the helper and its encoder end with it, and
// the movie they wrote is finished. The program has many threads, and each may pass the helper
// the parent-death signal as it dies; how many do is up to the system, so a few rounds.
TEST_F(CaptureHelperX11Test, ARecordingEndsWithItsProgramAndItsMovieIsFinished)
{
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        const QString path = dir.filePath(QStringLiteral("crash-%1.mov").arg(round));
        QProcess* program = start(binaryDir() + "/tests/capture/child_starter", { helperPath(), "-v", "-x", path });
        ASSERT_TRUE(recordingBegan(path));
        const QList<qint64> helpers = childrenOf(program->processId());
        ASSERT_EQ(helpers.size(), 1);
        const QList<qint64> encoders = childrenOf(helpers.first());
        ASSERT_EQ(encoders.size(), 1);
        const Reaper reaper { { helpers.first(), encoders.first() } };

        ::kill(pid_t(program->processId()), SIGKILL);
        EXPECT_TRUE(waitUntil([&] { return !processAlive(helpers.first()) && !processAlive(encoders.first()); }, 30000));
        expectMovie(path);
    }
}

// The helper's exit status says whether the movie was finished: an encoder that stops without
// writing the movie's index leaves a file no player opens, and that is a failure, said as such.
TEST_F(CaptureHelperX11Test, ARecordingSucceedsOnlyWithAFinishedMovie)
{
    // Stand-in encoders that write a movie's beginning at once (its data box running to the end
    // of the file, as the encoder leaves it until it finishes) and, on Ctrl+C, what the case says.
    const QByteArray beginning = "\\000\\000\\000\\010ftyp\\000\\000\\000\\000mdat";
    const QByteArray movie = "\\000\\000\\000\\010ftyp\\000\\000\\000\\014mdatdata";
    struct Case {
        const char* what;
        QByteArray onInterrupt;
        bool succeeds;
        const char* error;
    };
    const Case cases[] = {
        { "finished", "printf '" + movie + "\\000\\000\\000\\010moov' > \"$out\"", true, "" },
        { "stopped without its index", ":", false, "the recording could not be finished\n" },
        { "its index cut off", "printf '" + movie + "\\000\\000\\000\\020moov' > \"$out\"", false,
            "the recording could not be finished\n" },
        { "nothing written", ": > \"$out\"", false, "the recording could not be written\n" },
    };
    const QString bin = dir.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", bin + ":" + env.value("PATH"));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile encoder(bin + "/ffmpeg");
        ASSERT_TRUE(encoder.open(QIODevice::WriteOnly | QIODevice::Truncate));
        encoder.write("#!/bin/sh\nfor out; do :; done\nstop() { " + c.onInterrupt + "; exit 255; }\ntrap stop INT\nprintf '"
            + beginning + "' > \"$out\"\nwhile :; do sleep 0.05; done\n");
        encoder.close();
        encoder.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const QString path = dir.filePath(QStringLiteral("stand-in-%1.mov").arg(++n));
        QProcess* p = helper({ "-v", "-x", path }, env);
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(path).size() > 0; }, 20000));
        ::kill(pid_t(p->processId()), SIGINT);
        ASSERT_TRUE(finished(p));
        EXPECT_EQ(p->exitCode() == 0, c.succeeds) << p->exitCode();
        EXPECT_EQ(p->readAllStandardError(), c.error);
    }
}

// An encoder that ignores its stop (or hangs) neither holds the recorder nor runs on for good:
// once the grace is over, the recorder ends it and says the movie could not be finished.
TEST_F(CaptureHelperX11Test, AnEncoderThatIgnoresTheStopIsEndedAfterItsGrace)
{
    const QString bin = dir.filePath("deaf-bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString pidFile = dir.filePath("encoder.pid");
    QFile encoder(bin + "/ffmpeg");
    ASSERT_TRUE(encoder.open(QIODevice::WriteOnly));
    encoder.write("#!/bin/sh\ntrap '' INT TERM\nfor out; do :; done\nprintf ftyp > \"$out\"\necho $$ > '"
        + QFile::encodeName(pidFile) + "'\nwhile :; do sleep 0.05; done\n");
    encoder.close();
    encoder.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", bin + ":" + env.value("PATH"));

    QProcess* p = helper({ "-v", "-x", dir.filePath("deaf.mov") }, env);
    qint64 encoderPid = 0;
    ASSERT_TRUE(waitUntil([&] {
        QFile f(pidFile);
        encoderPid = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
        return encoderPid > 0;
    }, 20000));
    const Reaper reaper { { encoderPid } };
    ::kill(pid_t(p->processId()), SIGINT);
    ASSERT_TRUE(p->waitForFinished(40000)) << "the recorder waits for its encoder for good";
    EXPECT_NE(p->exitCode(), 0);
    EXPECT_EQ(p->readAllStandardError(), "the recording could not be finished\n");
    EXPECT_TRUE(waitUntil([&] { return !processAlive(encoderPid); }, 10000)) << "the encoder runs on";
}

// A recorder that an earlier run left going (it died before recorders ended with it) is stopped
// by the next run, and its movie joins the recent captures.
TEST_F(CaptureHelperX11Test, ALaterRunStopsARecordingLeftGoingAndKeepsItsMovie)
{
    const QString path = dir.filePath("left.mov");
    qint64 leftover = 0;
    ASSERT_TRUE(QProcess::startDetached(helperPath(), { "-v", "-x", path }, {}, &leftover));
    const Reaper reaper { { leftover } };
    ASSERT_TRUE(recordingBegan(path));

    platform::Defaults defaults(testing::orvinta::freshPath("capture-leftover"));
    CaptureService service(defaults, { helperPath(), dir.path() });
    service.stopLeftoverRecordings();
    EXPECT_TRUE(waitUntil([&] { return service.recent().contains(path); }, 40000));
    EXPECT_FALSE(processAlive(leftover));
    EXPECT_FALSE(service.recording());
    expectMovie(path);
}

TEST_F(CaptureHelperX11Test, BadArgumentsAreAnError)
{
    QProcess* p = helper({ "-x" });
    ASSERT_TRUE(finished(p));
    EXPECT_NE(p->exitCode(), 0);
    EXPECT_FALSE(p->readAllStandardError().isEmpty());
}

} // namespace
