#pragma once

#include <QString>
#include <QtGlobal>
#include <sys/resource.h>

namespace testing::orvinta {

// A folder in the temporary home whose file system can be filled up and freed again, for writes
// that meet a full disk. A small tmpfs mounted there when this process may mount one (it runs as
// root); otherwise a file-size limit on the process, with SIGXFSZ ignored, fails the same writes.
class FullDisk {
public:
    explicit FullDisk(const QString& name);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    const QString& folder() const { return m_folder; }
    // Whether it is a file system of its own (else the file-size limit stands in).
    bool isMounted() const { return m_mounted; }
    // Takes every byte left but `leave`, so the next write of more fails, part way through when
    // leave is not 0.
    bool fill(qint64 leave = 0);
    // Gives the space back.
    void free();

private:
    QString m_folder;
    bool m_mounted = false;
    bool m_limited = false;
    rlimit m_oldLimit {};
};

} // namespace testing::orvinta
