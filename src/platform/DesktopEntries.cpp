#include "platform/DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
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

QString firstProgram(const QString& exec)
{
    QString token = exec.trimmed().section(u' ', 0, 0);
    if (token.size() >= 2 && token.startsWith(u'"') && token.endsWith(u'"'))
        token = token.mid(1, token.size() - 2);
    return QFileInfo(token).fileName();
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
            QFile file(path);
            if (file.size() > 256 * 1024 || !file.open(QIODevice::ReadOnly))
                continue;
            if (auto entry = parse(id, file.readAll(), language))
                m_entries << *entry;
        }
    }
}

std::optional<DesktopEntry> DesktopEntries::parse(const QString& id, const QByteArray& contents, const QString& language)
{
    const QString lang = language.section(u'_', 0, 0);
    DesktopEntry entry;
    entry.id = id;
    QString exactName, languageName, type;
    bool inMain = false;
    bool hidden = false;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(u'[')) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Name"))
            entry.name = value;
        else if (key == QStringLiteral("Name[%1]").arg(language))
            exactName = value;
        else if (key == QStringLiteral("Name[%1]").arg(lang))
            languageName = value;
        else if (key == QLatin1String("Icon"))
            entry.icon = value;
        else if (key == QLatin1String("StartupWMClass"))
            entry.startupWMClass = value;
        else if (key == QLatin1String("Exec"))
            entry.program = firstProgram(value);
        else if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("Hidden"))
            hidden = value == QLatin1String("true");
    }
    if (!exactName.isEmpty())
        entry.name = exactName;
    else if (!languageName.isEmpty())
        entry.name = languageName;
    if (hidden || type != QLatin1String("Application") || entry.name.isEmpty())
        return std::nullopt;
    return entry;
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
        if (matches(e.program, program))
            return e;
    }
    return std::nullopt;
}

} // namespace platform
