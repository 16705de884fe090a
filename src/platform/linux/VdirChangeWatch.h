#pragma once

#include <QByteArray>
#include <map>
#include <set>
#include <utility>
#include <unordered_map>

namespace platform {

// Tells which calendar files under a root folder changed, through inotify. A change made before
// take() is called is always in its answer: the kernel queues events as the changes happen and
// take() drains that queue on the calling thread, with no event loop in between. Folders that
// cannot be watched (no inotify, the watch limit reached, a network file system whose other
// clients' writes inotify never sees) are refused, and the caller stats their files instead.
// Not thread-safe: the owner locks around it.
class VdirChangeWatch {
public:
    struct Changes {
        // The root itself, its set of folders or the event queue was disturbed: look at everything.
        bool everything = false;
        // .ics files that were created, written, removed or renamed, by full path.
        std::set<QByteArray> files;
    };

    VdirChangeWatch();
    ~VdirChangeWatch();
    VdirChangeWatch(const VdirChangeWatch&) = delete;
    VdirChangeWatch& operator=(const VdirChangeWatch&) = delete;

    // Watches the root for calendar folders coming and going, forgetting every earlier watch
    // when the root is another one. Call before reading the root, so no change falls between.
    bool watchRoot(const QByteArray& root);
    // Watches one calendar folder's files; false when the caller has to stat them itself.
    bool watchFolder(const QByteArray& folder);
    // Stops watching the calendar folders not in folders; call before watching them, so a name
    // that now stands for another folder gets a fresh watch.
    void keepOnly(const std::set<QByteArray>& folders);
    // What changed since the last call.
    Changes take();

private:
    void forgetAll();

    int m_fd = -1;
    int m_rootWatch = -1;
    QByteArray m_root;
    // Device and inode of the root when it was watched.
    std::pair<quint64, quint64> m_rootIdentity;
    // Calendar folders by watch, and the other way round.
    std::unordered_map<int, QByteArray> m_folderOf;
    std::map<QByteArray, int> m_watchOf;
};

} // namespace platform
