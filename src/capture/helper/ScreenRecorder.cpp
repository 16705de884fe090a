#include "ScreenRecorder.h"

#include "platform/MovieFile.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

volatile sig_atomic_t g_stopAsked = 0;
volatile pid_t g_encoder = 0;

// The encoder takes a second interrupt for "abort" and leaves its movie without an index, so it
// gets one, however many signals come: a program that dies sends one from each of its threads.
// From then on it has a grace to finish its file.
void passOn(int)
{
    if (g_stopAsked)
        return;
    g_stopAsked = 1;
    if (g_encoder > 0)
        ::kill(g_encoder, SIGINT);
    alarm(ScreenRecorder::kEncoderGraceSeconds);
}

// The grace is over: an encoder that ignores its interrupt (or hangs) ends now.
void killEncoder(int)
{
    if (g_encoder > 0)
        ::kill(g_encoder, SIGKILL);
}

int fail(const QString& message)
{
    fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return 1;
}

} // namespace

namespace ScreenRecorder {

int record(const QString& path)
{
    // Signals wait until the encoder's id is known, so none is lost in between.
    sigset_t stops, previous;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(SIG_BLOCK, &stops, &previous);
    struct sigaction action = {};
    action.sa_handler = passOn;
    // Neither handler interrupts the other.
    action.sa_mask = stops;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction expiry = {};
    expiry.sa_handler = killEncoder;
    sigaction(SIGALRM, &expiry, nullptr);
    // The program that reads our standard error may be gone: a note to it must not end us before
    // the file is finished. The encoder inherits this.
    signal(SIGPIPE, SIG_IGN);

    const QString display = qEnvironmentVariable("DISPLAY");
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        return fail(QStringLiteral("cannot open the display"));
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // H.264 in 4:2:0 needs even sides.
    const int width = screen->width_in_pixels & ~1;
    const int height = screen->height_in_pixels & ~1;
    xcb_disconnect(c);

    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        return fail(QStringLiteral("ffmpeg was not found"));
    }

    const QStringList args { ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "x11grab", "-framerate", "30",
        "-video_size", QStringLiteral("%1x%2").arg(width).arg(height), "-i", display, "-c:v", "libx264", "-preset",
        "ultrafast", "-pix_fmt", "yuv420p", "-f", "mov", "-n", path };
    std::vector<QByteArray> bytes;
    for (const QString& a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    // The encoder finishes its file when this helper ends, however it ends (the parent-death
    // signal), and so does this helper when the program ends (set where the program starts it).
    // It has a process group of its own: a stop sent to this helper's group reaches it once,
    // passed on from here, never twice.
    const pid_t self = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGALRM, SIG_DFL);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGINT);
        if (getppid() != self)
            _exit(127);
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    if (pid < 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        return fail(QStringLiteral("could not start ffmpeg"));
    }
    g_encoder = pid;
    sigprocmask(SIG_SETMASK, &previous, nullptr);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const bool complete = platform::MovieFile::isFinished(path);
    if (complete && (g_stopAsked || (WIFEXITED(status) && WEXITSTATUS(status) == 0)))
        return 0;
    if (!complete)
        fprintf(stderr, QFileInfo(path).size() > 0 ? "the recording could not be finished\n" : "the recording could not be written\n");
    return WIFEXITED(status) && WEXITSTATUS(status) != 0 ? WEXITSTATUS(status) : 1;
}

} // namespace ScreenRecorder
