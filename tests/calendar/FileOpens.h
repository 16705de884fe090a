#pragma once

#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <climits>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace calendar_test {

// The calendar files opened under a root's calendar folders, as the kernel tells of them: what
// shows that a read parsed a file again, seen from outside the store. Opens are told as they
// happen, so a read that has returned has told all of its own.
class FileOpens {
public:
    explicit FileOpens(const QString& root)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const QString& calendar : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const int watch = inotify_add_watch(m_fd, QFile::encodeName(root + '/' + calendar).constData(), IN_OPEN);
            if (watch >= 0)
                m_folders.insert(watch, calendar);
        }
    }
    ~FileOpens() { close(m_fd); }
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    // The .ics files opened since the last call, as "calendar/name", in the order opened.
    QStringList take()
    {
        QStringList opened;
        alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;) {
            const ssize_t got = read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return opened;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                if (name.endsWith(".ics"))
                    opened << m_folders.value(event->wd) + '/' + name;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
    QHash<int, QString> m_folders;
};

} // namespace calendar_test
