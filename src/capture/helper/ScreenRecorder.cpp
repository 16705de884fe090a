#include "ScreenRecorder.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

volatile sig_atomic_t g_stopAsked = 0;
volatile pid_t g_encoder = 0;

void passOn(int)
{
    g_stopAsked = 1;
    if (g_encoder > 0)
        ::kill(g_encoder, SIGINT);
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
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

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

    posix_spawnattr_t attrs;
    posix_spawnattr_init(&attrs);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attrs, &none);
    posix_spawnattr_setsigdefault(&attrs, &defaults);
    posix_spawnattr_setflags(&attrs, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], nullptr, &attrs, argv.data(), environ);
    posix_spawnattr_destroy(&attrs);
    if (spawned != 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        return fail(QStringLiteral("could not start ffmpeg"));
    }
    g_encoder = pid;
    sigprocmask(SIG_SETMASK, &previous, nullptr);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const bool written = QFileInfo(path).size() > 0;
    if (written && (g_stopAsked || (WIFEXITED(status) && WEXITSTATUS(status) == 0)))
        return 0;
    if (!written)
        fprintf(stderr, "the recording could not be written\n");
    return WIFEXITED(status) && WEXITSTATUS(status) != 0 ? WEXITSTATUS(status) : 1;
}

} // namespace ScreenRecorder
