#pragma once

#include "platform/linux/DesktopEntry.h"

#include <QList>
#include <QString>
#include <optional>

namespace platform {

// Installed desktop entries, looked up by id or by the window of a running program.
class DesktopEntries {
public:
    explicit DesktopEntries(QList<DesktopEntry> entries);

    const QList<DesktopEntry>& all() const { return m_entries; }
    std::optional<DesktopEntry> byId(const QString& id) const;
    // The entry a window belongs to: its application id, else its WM_CLASS (class or instance)
    // against StartupWMClass and the entry ids, else its program's file name against Exec.
    std::optional<DesktopEntry> forWindow(
        const QString& applicationId, const QString& wmInstance, const QString& wmClass, const QString& program) const;

private:
    QList<DesktopEntry> m_entries;
};

} // namespace platform
