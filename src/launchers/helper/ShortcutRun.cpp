#include "launchers/helper/ShortcutRun.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ShortcutRun {

namespace {

timespec after(int ms)
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += ms / 1000;
    t.tv_nsec += long(ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        ++t.tv_sec;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

// What is left until deadline; zero once it has passed.
timespec until(const timespec& deadline)
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec left { deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec };
    if (left.tv_nsec < 0) {
        --left.tv_sec;
        left.tv_nsec += 1000000000L;
    }
    return left.tv_sec < 0 ? timespec {} : left;
}

int statusOf(int waited)
{
    return WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
}

} // namespace

int run(const std::string& file, const std::string& name, int graceMs)
{
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "Could not run \u201C%s\u201D: %s\n", name.c_str(), std::strerror(errno));
        return 1;
    }
    // The group ended below is this run's alone, whoever started the helper: the program makes it
    // lead a group of its own, and so does this.
    setpgid(0, 0);
    // Whatever the script leaves behind when it ends becomes our child: while stopping, the group
    // is known to be gone once we have no child left.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The stop requests and the children's ends are taken one at a time below, never lost between.
    sigset_t watched, previous;
    sigemptyset(&watched);
    for (const int s : { SIGTERM, SIGINT, SIGHUP, SIGCHLD })
        sigaddset(&watched, s);
    sigprocmask(SIG_BLOCK, &watched, &previous);

    const pid_t helper = getpid();
    const pid_t script = fork();
    if (script == 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        // Should the helper itself be killed, the script does not run on without it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != helper)
            _exit(127);
        char* const args[] = { const_cast<char*>(file.c_str()), nullptr };
        execv(file.c_str(), args);
        std::fprintf(stderr, "Could not run \u201C%s\u201D: %s\n", name.c_str(), std::strerror(errno));
        _exit(126);
    }
    if (script < 0) {
        std::fprintf(stderr, "Could not run \u201C%s\u201D: %s\n", name.c_str(), std::strerror(errno));
        return 126;
    }

    int status = -1;
    bool stopping = false;
    timespec deadline {};
    for (;;) {
        // Collect whatever has ended: the script, or something it left behind.
        for (;;) {
            int waited = 0;
            const pid_t ended = waitpid(-1, &waited, WNOHANG);
            if (ended == script)
                status = statusOf(waited);
            if (ended > 0)
                continue;
            // No child left: the script and all it started have ended.
            if (ended < 0 && errno == ECHILD)
                return status >= 0 ? status : 1;
            break;
        }
        // A script that ended on its own leaves what it started (an application it opened) alone.
        if (!stopping && status >= 0)
            return status;
        siginfo_t info {};
        int got;
        if (stopping) {
            const timespec left = until(deadline);
            got = sigtimedwait(&watched, &info, &left);
            if (got < 0 && errno == EAGAIN) {
                // The grace is over: whatever is left goes, this helper with it.
                kill(0, SIGKILL);
                return 1;
            }
        } else {
            got = sigwaitinfo(&watched, &info);
        }
        if (got > 0 && got != SIGCHLD && !stopping) {
            stopping = true;
            deadline = after(graceMs);
            // The whole group, this helper included: its own request waits, blocked, and is taken
            // by the loop as one more stop.
            kill(0, SIGTERM);
        }
    }
}

} // namespace ShortcutRun
