#pragma once

#include "platform/linux/DesktopFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// One installed application, as the desktop-file reader gives it.
using DesktopEntry = DesktopFile;

// The desktop entries of $XDG_DATA_HOME and $XDG_DATA_DIRS, read once; an id found in an earlier
// folder hides the same id further on. The program keeps one set, read off the main thread
// (DesktopEntryCache).
class DesktopEntries {
public:
    // Reads the folders now, which may take seconds: never on the main thread.
    DesktopEntries();
    explicit DesktopEntries(const QStringList& applicationFolders);

    const QList<DesktopEntry>& all() const { return m_entries; }
    std::optional<DesktopEntry> byId(const QString& id) const;
    // The entry a window belongs to: its application id, else its WM_CLASS (class or instance)
    // against StartupWMClass and the entry ids, else its program's file name against Exec.
    std::optional<DesktopEntry> forWindow(
        const QString& applicationId, const QString& wmInstance, const QString& wmClass, const QString& program) const;

    // One entry file's contents; none when it is hidden, not an application or has no name.
    static std::optional<DesktopEntry> parse(const QString& id, const QByteArray& contents, const QString& language);
    // The file name of the program Exec starts ("firefox-esr" for "/usr/bin/firefox-esr %u").
    static QString program(const DesktopEntry& entry);

private:
    QList<DesktopEntry> m_entries;
};

} // namespace platform
