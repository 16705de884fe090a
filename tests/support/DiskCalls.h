#pragma once

// What reaches the disk cannot be watched through a power cut here: the calls that make it do
// can. A test program that uses this file gets its fsync and rename in front of the system's;
// while a DiskCalls lives, they are noted in the order they are made, from every thread.
#include <QString>
#include <functional>
#include <sys/types.h>
#include <vector>

namespace testing::orvinta {

class DiskCalls {
public:
    struct Call {
        enum Kind { SyncFile, Rename, SyncFolder } kind;
        // The new name, for a rename.
        QString path;
        // The file or folder synced.
        ino_t inode = 0;
        bool onMainThread = false;
    };

    DiskCalls();
    ~DiskCalls();
    DiskCalls(const DiskCalls&) = delete;
    DiskCalls& operator=(const DiskCalls&) = delete;

    std::vector<Call> calls() const;
    // Where the rename to path is among the calls; -1 when there is none.
    int renameTo(const QString& path) const;
    // Where the first sync of the file or folder at path (as it is now) is after the call at
    // `after`; -1 when there is none.
    int syncOf(const QString& path, int after = -1) const;

    // Runs fn once, on the writing thread, in the next sync of a file: amid a write.
    void duringNextFileSync(std::function<void()> fn);
};

} // namespace testing::orvinta
