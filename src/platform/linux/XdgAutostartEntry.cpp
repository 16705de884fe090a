#include "platform/linux/XdgAutostartEntry.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

const QString kReservedCharacters = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

// An autostart entry holds a few lines; a larger file is no entry of ours.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

// A desktop session skips an entry that is hidden or switched off in its own settings. Read
// through the door: a pipe or a huge file in the entry's place is not read (and named once), and
// counts as not switched off, as an unreadable file always has.
bool switchedOff(const QString& path)
{
    const auto file = RegularFile::readBounded(path, kMaxEntryBytes);
    if (!file.isRead())
        return false;
    bool inMainGroup = false;
    for (const QByteArray& raw : file.bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return true;
    }
    return false;
}

} // namespace

std::shared_ptr<LoginItem> LoginItem::createDefault()
{
    return std::make_shared<XdgAutostartEntry>(XdgAutostartEntry::defaultEntryPath(),
        QCoreApplication::applicationFilePath());
}

XdgAutostartEntry::XdgAutostartEntry(QString entryPath, QString programPath)
    : m_entryPath(std::move(entryPath))
    , m_programPath(std::move(programPath))
{
}

QString XdgAutostartEntry::defaultEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + "/autostart/com.orvinta.Orvinta.desktop";
}

LoginItem::Status XdgAutostartEntry::status() const
{
    if (m_programPath.isEmpty() || !QFileInfo(m_programPath).isExecutable())
        return Status::NotFound;
    if (!QFileInfo::exists(m_entryPath))
        return Status::NotRegistered;
    return switchedOff(m_entryPath) ? Status::RequiresApproval : Status::Enabled;
}

QString XdgAutostartEntry::execArgument(const QString& argument)
{
    QString quoted = argument;
    const bool needsQuotes = argument.isEmpty()
        || std::any_of(argument.begin(), argument.end(), [](QChar c) { return kReservedCharacters.contains(c); });
    if (needsQuotes) {
        quoted.clear();
        for (QChar c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        quoted = '"' + quoted + '"';
    }
    quoted.replace('%', "%%");
    // The Exec value is also a string value, whose own escapes apply on top of the quoting.
    QString escaped;
    for (QChar c : quoted) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\t')
            escaped += "\\t";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return escaped;
}

QString XdgAutostartEntry::entryText() const
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Orvinta\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(m_programPath));
}

std::optional<QString> XdgAutostartEntry::registerItem()
{
    if (status() == Status::NotFound)
        return QCoreApplication::translate("LoginItem", "The program file could not be found.");
    const QString folder = QFileInfo(m_entryPath).absolutePath();
    if (!QDir().mkpath(folder))
        return QCoreApplication::translate("LoginItem", "The folder %1 could not be made.").arg(folder);
    // A write an earlier run had cut short left its temporary file in the user's autostart folder.
    AtomicFile::removeLeftovers(m_entryPath);
    QString error;
    if (!AtomicFile::write(m_entryPath, entryText().toUtf8(), &error))
        return error;
    return std::nullopt;
}

std::optional<QString> XdgAutostartEntry::unregisterItem()
{
    AtomicFile::removeLeftovers(m_entryPath);
    QFile file(m_entryPath);
    if (!file.exists() || file.remove())
        return std::nullopt;
    return file.errorString();
}

} // namespace platform
