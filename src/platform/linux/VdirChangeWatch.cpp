#include "platform/linux/VdirChangeWatch.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr uint32_t kRootMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF
    | IN_ATTRIB | IN_ONLYDIR;
// IN_MODIFY as well as IN_CLOSE_WRITE: a writer may keep its file open across our read.
constexpr uint32_t kFolderMask = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM
    | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The watch itself went away or can no longer be trusted.
constexpr uint32_t kSelfGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

// File systems whose files other machines change without this kernel hearing of it.
bool sharedOverNetwork(const QByteArray& path)
{
    struct statfs fs;
    if (statfs(path.constData(), &fs) != 0)
        return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969: // NFS
    case 0x517B: // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x65735546: // FUSE (sshfs, cloud drives)
    case 0x00C36400: // Ceph
    case 0x01021997: // 9P
    case 0x5346414F: // AFS
    case 0x73757245: // Coda
        return true;
    default:
        return false;
    }
}

bool isDirectory(const QByteArray& path)
{
    struct stat st;
    return stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Which folder a path names now (following links), as device and inode.
std::pair<quint64, quint64> identity(const QByteArray& path)
{
    struct stat st;
    if (stat(path.constData(), &st) != 0)
        return { 0, 0 };
    return { quint64(st.st_dev), quint64(st.st_ino) };
}

} // namespace

VdirChangeWatch::VdirChangeWatch()
    : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
}

VdirChangeWatch::~VdirChangeWatch()
{
    if (m_fd >= 0)
        close(m_fd);
}

void VdirChangeWatch::forgetAll()
{
    if (m_rootWatch >= 0)
        inotify_rm_watch(m_fd, m_rootWatch);
    for (const auto& [watch, folder] : m_folderOf)
        inotify_rm_watch(m_fd, watch);
    m_rootWatch = -1;
    m_folderOf.clear();
    m_watchOf.clear();
}

bool VdirChangeWatch::watchRoot(const QByteArray& root)
{
    if (m_fd < 0)
        return false;
    if (root != m_root) {
        forgetAll();
        m_root = root;
    }
    if (sharedOverNetwork(root)) {
        forgetAll();
        return false;
    }
    m_rootIdentity = identity(root);
    const int watch = inotify_add_watch(m_fd, root.constData(), kRootMask);
    // The root may now be another folder than the one watched before (moved away, replaced).
    if (m_rootWatch >= 0 && watch != m_rootWatch)
        inotify_rm_watch(m_fd, m_rootWatch);
    m_rootWatch = watch;
    return watch >= 0;
}

bool VdirChangeWatch::watchFolder(const QByteArray& folder)
{
    // A link back to the root would change the root's own watch.
    if (m_rootWatch < 0 || identity(folder) == m_rootIdentity || sharedOverNetwork(folder))
        return false;
    const int watch = inotify_add_watch(m_fd, folder.constData(), kFolderMask);
    if (watch < 0)
        return false;
    // Two names for one folder (links) share a watch, whose events name only one of them.
    const auto known = m_folderOf.find(watch);
    if (known != m_folderOf.end() && known->second != folder)
        return false;
    const auto previous = m_watchOf.find(folder);
    if (previous != m_watchOf.end() && previous->second != watch) {
        // The name now stands for another folder.
        inotify_rm_watch(m_fd, previous->second);
        m_folderOf.erase(previous->second);
    }
    m_folderOf[watch] = folder;
    m_watchOf[folder] = watch;
    return true;
}

void VdirChangeWatch::keepOnly(const std::set<QByteArray>& folders)
{
    for (auto it = m_watchOf.begin(); it != m_watchOf.end();) {
        if (folders.contains(it->first)) {
            ++it;
            continue;
        }
        inotify_rm_watch(m_fd, it->second);
        m_folderOf.erase(it->second);
        it = m_watchOf.erase(it);
    }
}

VdirChangeWatch::Changes VdirChangeWatch::take()
{
    Changes out;
    if (m_fd < 0 || m_rootWatch < 0) {
        out.everything = true;
        return out;
    }
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            const std::string_view name(event->len ? event->name : "");
            if (event->mask & IN_Q_OVERFLOW) {
                out.everything = true;
            } else if (event->wd == m_rootWatch) {
                if (event->mask & kSelfGone) {
                    out.everything = true;
                    if (event->mask & IN_IGNORED)
                        m_rootWatch = -1;
                    continue;
                }
                // The root's own permissions changed.
                if (name.empty()) {
                    out.everything = true;
                    continue;
                }
                // Hidden names are never calendars; plain files beside the calendars do not matter.
                if (name.front() == '.')
                    continue;
                const QByteArray path = m_root + '/' + QByteArray(name.data(), qsizetype(name.size()));
                if ((event->mask & IN_ISDIR) || m_watchOf.contains(path) || isDirectory(path))
                    out.everything = true;
            } else if (const auto folder = m_folderOf.find(event->wd); folder != m_folderOf.end()) {
                if (event->mask & kSelfGone) {
                    out.everything = true;
                    if (event->mask & IN_IGNORED) {
                        m_watchOf.erase(folder->second);
                        m_folderOf.erase(folder);
                    }
                } else if (name.empty()) {
                    // The folder's own permissions changed.
                    out.everything = true;
                } else if (name.size() > 4 && name.ends_with(".ics")) {
                    out.files.insert(folder->second + '/' + QByteArray(name.data(), qsizetype(name.size())));
                }
            }
        }
    }
    // The root's path may lead elsewhere now (a link retargeted) without an event on the old one.
    if (m_rootWatch < 0 || identity(m_root) != m_rootIdentity)
        out.everything = true;
    return out;
}

} // namespace platform
