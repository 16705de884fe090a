#include "platform/linux/DesktopEntries.h"

#include <QFileInfo>

namespace platform {

namespace {

bool matches(const QString& a, const QString& b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// The file name of the program Exec starts ("firefox-esr" for "/usr/bin/firefox-esr %u").
QString programOf(const DesktopEntry& e)
{
    const auto command = DesktopEntry::commandLine(e.exec);
    return command && !command->isEmpty() ? QFileInfo(command->first()).fileName() : QString();
}

} // namespace

DesktopEntries::DesktopEntries(QList<DesktopEntry> entries)
    : m_entries(std::move(entries))
{
}

std::optional<DesktopEntry> DesktopEntries::byId(const QString& id) const
{
    for (const DesktopEntry& e : m_entries) {
        if (e.id == id)
            return e;
    }
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntries::forWindow(
    const QString& applicationId, const QString& wmInstance, const QString& wmClass, const QString& program) const
{
    if (!applicationId.isEmpty()) {
        if (auto e = byId(applicationId))
            return e;
    }
    for (const QString& name : { wmClass, wmInstance }) {
        for (const DesktopEntry& e : m_entries) {
            if (matches(e.startupWMClass, name))
                return e;
        }
    }
    for (const QString& name : { wmClass, wmInstance }) {
        for (const DesktopEntry& e : m_entries) {
            // "firefox-esr" or the last part of a reverse-DNS id ("org.gnome.Nautilus").
            if (matches(name, e.id) || matches(name, e.id.section(u'.', -1)))
                return e;
        }
    }
    for (const DesktopEntry& e : m_entries) {
        if (matches(programOf(e), program))
            return e;
    }
    return std::nullopt;
}

} // namespace platform
