#include "support/DiskCalls.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <utility>

namespace {

std::mutex g_mutex;
bool g_recording = false;
std::vector<testing::orvinta::DiskCalls::Call> g_calls;
std::function<void()> g_duringSync;

void note(testing::orvinta::DiskCalls::Call call)
{
    call.onMainThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    std::lock_guard lock(g_mutex);
    if (g_recording)
        g_calls.push_back(std::move(call));
}

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

extern "C" int fsync(int fd)
{
    using Call = testing::orvinta::DiskCalls::Call;
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        note({ S_ISDIR(st.st_mode) ? Call::SyncFolder : Call::SyncFile, {}, st.st_ino });
        std::function<void()> during;
        if (!S_ISDIR(st.st_mode)) {
            std::lock_guard lock(g_mutex);
            during = std::exchange(g_duringSync, nullptr);
        }
        if (during)
            during();
    }
    return real(fd);
}

extern "C" int rename(const char* from, const char* to)
{
    static auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    if (result == 0)
        note({ testing::orvinta::DiskCalls::Call::Rename, QFile::decodeName(to), 0 });
    return result;
}

namespace testing::orvinta {

DiskCalls::DiskCalls()
{
    std::lock_guard lock(g_mutex);
    g_calls.clear();
    g_recording = true;
}

DiskCalls::~DiskCalls()
{
    std::lock_guard lock(g_mutex);
    g_recording = false;
    g_calls.clear();
    g_duringSync = nullptr;
}

std::vector<DiskCalls::Call> DiskCalls::calls() const
{
    std::lock_guard lock(g_mutex);
    return g_calls;
}

int DiskCalls::renameTo(const QString& path) const
{
    const std::vector<Call> all = calls();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].kind == Call::Rename && all[i].path == path)
            return int(i);
    }
    return -1;
}

int DiskCalls::syncOf(const QString& path, int after) const
{
    const ino_t inode = inodeOf(path);
    const std::vector<Call> all = calls();
    for (size_t i = size_t(after + 1); i < all.size(); ++i) {
        if (all[i].kind != Call::Rename && all[i].inode == inode)
            return int(i);
    }
    return -1;
}

void DiskCalls::duringNextFileSync(std::function<void()> fn)
{
    std::lock_guard lock(g_mutex);
    g_duringSync = std::move(fn);
}

} // namespace testing::orvinta
