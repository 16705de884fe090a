#include "platform/ThreadStack.h"

#include "platform/linux/ElfSymbols.h"

#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <mutex>
#include <semaphore.h>

namespace platform::ThreadStack {

namespace {

constexpr int kMaxFrames = 64;
// Frames of the taking itself, above the interrupted code: the handler, and the kernel's return
// from it.
constexpr int kOwnFrames = 2;

int sampleSignal()
{
    // Far from the few real-time signals that libraries are known to take.
    return SIGRTMIN + 7;
}

// Written by the handler on the thread taken, read by the taker once the semaphore says so.
void* g_frames[kMaxFrames];
std::atomic<int> g_count { 0 };
sem_t g_taken;
std::mutex g_taking;

void onSample(int)
{
    const int saved = errno;
    g_count.store(backtrace(g_frames, kMaxFrames));
    sem_post(&g_taken);
    errno = saved;
}

QString demangled(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString result = QString::fromUtf8(status == 0 && readable ? readable : name);
    std::free(readable);
    return result;
}

// The program's own functions, read from its file at the first description.
const std::optional<ElfSymbols>& programSymbols()
{
    static const std::optional<ElfSymbols> symbols = ElfSymbols::read(QStringLiteral("/proc/self/exe"));
    return symbols;
}

QString describeOne(void* frame, bool returnAddress)
{
    // A return address points past its call: the call itself is one byte before.
    const auto address = reinterpret_cast<std::uintptr_t>(frame) - (returnAddress ? 1 : 0);
    Dl_info info {};
    if (!dladdr(reinterpret_cast<void*>(address), &info) || !info.dli_fname)
        return QStringLiteral("0x%1").arg(quintptr(address), 0, 16);
    const auto base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    const QString file = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
    static const std::uintptr_t program = [] {
        Dl_info self {};
        return dladdr(reinterpret_cast<void*>(&programSymbols), &self) ? reinterpret_cast<std::uintptr_t>(self.dli_fbase) : 0;
    }();
    // The few names the program exports are no guide to its other functions: its own table is.
    if (base == program) {
        const auto& symbols = programSymbols();
        const QByteArray name = symbols ? symbols->functionAt(symbols->positionIndependent() ? address - base : address) : QByteArray();
        if (!name.isEmpty())
            return demangled(name.constData());
    } else if (info.dli_sname && info.dli_saddr) {
        return demangled(info.dli_sname);
    }
    return QStringLiteral("%1+0x%2").arg(file).arg(quintptr(address - base), 0, 16);
}

} // namespace

void prepare()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sem_init(&g_taken, 0, 0);
        // The first backtrace loads the unwinder, which a signal handler must not do.
        void* warm[1];
        backtrace(warm, 1);
        struct sigaction action {};
        action.sa_handler = onSample;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(sampleSignal(), &action, nullptr);
    });
}

std::vector<void*> take(pthread_t thread, std::chrono::milliseconds wait)
{
    std::lock_guard lock(g_taking);
    while (sem_trywait(&g_taken) == 0) {
    }
    g_count.store(0);
    if (pthread_kill(thread, sampleSignal()) != 0)
        return {};
    timespec until {};
    clock_gettime(CLOCK_MONOTONIC, &until);
    const auto ns = until.tv_nsec + std::chrono::nanoseconds(wait).count();
    until.tv_sec += time_t(ns / 1000000000);
    until.tv_nsec = long(ns % 1000000000);
    while (sem_clockwait(&g_taken, CLOCK_MONOTONIC, &until) != 0) {
        if (errno != EINTR)
            return {};
    }
    const int count = g_count.load();
    if (count <= kOwnFrames)
        return {};
    return std::vector<void*>(g_frames + kOwnFrames, g_frames + count);
}

QStringList describe(const std::vector<void*>& frames)
{
    QStringList names;
    for (std::size_t i = 0; i < frames.size(); ++i)
        names << describeOne(frames[i], i > 0);
    return names;
}

} // namespace platform::ThreadStack
