#include "shell/QuitSignals.h"

#include "shell/QuitPath.h"

#include <cerrno>
#include <csignal>

namespace {

void onSignal(int)
{
    // One write(2) on the quit watcher's pipe: safe in a signal handler.
    const int saved = errno;
    QuitPath::request();
    errno = saved;
}

} // namespace

namespace QuitSignals {

void install()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGTERM, SIGINT, SIGHUP })
        sigaction(signal, &action, nullptr);
}

} // namespace QuitSignals
