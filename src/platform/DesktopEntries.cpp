#include "platform/DesktopEntries.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>

namespace platform {

namespace {

QStringList defaultFolders()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

bool matches(const QString& a, const QString& b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

DesktopEntries::DesktopEntries()
    : DesktopEntries(defaultFolders())
{
}

DesktopEntries::DesktopEntries(const QStringList& applicationFolders)
{
    const QString language = QLocale::system().name();
    QSet<QString> seen;
    for (const QString& folder : applicationFolders) {
        const QDir base(folder);
        QDirIterator it(folder, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = base.relativeFilePath(path);
            id.chop(8);
            id.replace(u'/', u'-');
            if (seen.contains(id))
                continue;
            seen.insert(id);
            const auto file = RegularFile::readBounded(path, DesktopEntry::maxBytes);
            if (!file.isRead())
                continue;
            if (auto entry = parse(id, file.bytes, language))
                m_entries << *entry;
        }
    }
}

std::optional<DesktopEntry> DesktopEntries::parse(const QString& id, const QByteArray& contents, const QString& language)
{
    auto entry = DesktopEntry::parse(contents, id, language);
    if (!entry || entry->hidden || entry->name.isEmpty())
        return std::nullopt;
    return entry;
}

QString DesktopEntries::program(const DesktopEntry& entry)
{
    const auto command = DesktopEntry::commandLine(entry.exec);
    return command && !command->isEmpty() ? QFileInfo(command->first()).fileName() : QString();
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
        if (matches(DesktopEntries::program(e), program))
            return e;
    }
    return std::nullopt;
}

} // namespace platform
