// Stands in for the program in the capture tests: starts the program its arguments name the way
// the program starts its helpers, then runs until it is killed. Like the program, it has threads
// besides the main one: as a process with several threads dies, each of them in turn may hand its
// children the parent-death signal, so a helper can get it more than once.
#include "platform/ChildProcess.h"
#include "platform/RunningChild.h"

#include <QCoreApplication>
#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::mutex g_mutex;
std::condition_variable g_never;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    for (int i = 0; i < 8; ++i) {
        std::thread([] {
            std::unique_lock lock(g_mutex);
            g_never.wait(lock, [] { return false; });
        }).detach();
    }
    const auto child = platform::ChildProcess::createDefault()->start({ arguments.first(), arguments.mid(1) });
    return child ? app.exec() : 1;
}
