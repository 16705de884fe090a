#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// One installed application's desktop entry.
struct DesktopEntry {
    // The id: the file's path below an applications folder, "/" made "-", without ".desktop".
    QString id;
    // Name, localized to the user's language when the entry has a translation.
    QString name;
    QString icon;
    QString startupWMClass;
    // The file name of the program Exec starts ("firefox-esr" for "/usr/bin/firefox-esr %u").
    QString program;
};

// The desktop entries of $XDG_DATA_HOME and $XDG_DATA_DIRS, read once; an id found in an earlier
// folder hides the same id further on.
class DesktopEntries {
public:
    // Reads the folders now.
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

private:
    QList<DesktopEntry> m_entries;
};

} // namespace platform
