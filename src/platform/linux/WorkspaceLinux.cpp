/*
 * Finds installed applications from desktop entries, picks one for a MIME type or a role, and
 * starts it. Nothing is cached here: entries() walks the data folders afresh, and entry(),
 * defaultFor() and application() each build on it. dataDirs() and mimeappsFiles() set the
 * precedence, so the user's own folders come before the system's. launch() resolves an id to its
 * entry, splits the command and, for a terminal program, puts the chosen terminal's command in
 * front.
 */
#include "platform/linux/WorkspaceLinux.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

// Known settings applications of the common desktops, most specific first.
const QStringList kSettingsApps = {
    QStringLiteral("org.gnome.Settings.desktop"), QStringLiteral("gnome-control-center.desktop"),
    QStringLiteral("systemsettings.desktop"), QStringLiteral("kdesystemsettings.desktop"),
    QStringLiteral("xfce-settings-manager.desktop"), QStringLiteral("cinnamon-settings.desktop"),
    QStringLiteral("mate-control-center.desktop"), QStringLiteral("lxqt-config.desktop"),
};

// The option after which a terminal emulator runs a command with its arguments, for those that
// do not take the common "-e" that way (an empty text: the command follows at once).
const QHash<QString, QString> kTerminalExecArgs = {
    { QStringLiteral("gnome-terminal"), QStringLiteral("--") },
    { QStringLiteral("kgx"), QStringLiteral("--") },
    { QStringLiteral("ptyxis"), QStringLiteral("--") },
    { QStringLiteral("xfce4-terminal"), QStringLiteral("-x") },
    { QStringLiteral("mate-terminal"), QStringLiteral("-x") },
    { QStringLiteral("terminator"), QStringLiteral("-x") },
    { QStringLiteral("sakura"), QStringLiteral("-x") },
    { QStringLiteral("kitty"), QString() },
    { QStringLiteral("foot"), QString() },
};

// A list of default applications, some lines per MIME type.
constexpr qint64 kMaxMimeappsBytes = 1024 * 1024;

QString envOr(const char* name, const QString& fallback)
{
    // Set but empty counts as unset, so an empty XDG variable still gives the default folders.
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

QStringList pathList(const char* name, const QString& fallback)
{
    return envOr(name, fallback).split(':', Qt::SkipEmptyParts);
}

QString messagesLocale()
{
    // The order in which POSIX ranks these variables: LC_ALL overrides LC_MESSAGES, and LANG is
    // the last resort.
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const QString v = qEnvironmentVariable(name);
        if (!v.isEmpty())
            return v;
    }
    return {};
}

// The groups of an ini-like file: group -> key -> value, keys in file order per group.
QHash<QString, QList<QPair<QString, QString>>> readGroups(const QString& path)
{
    QHash<QString, QList<QPair<QString, QString>>> groups;
    const auto file = RegularFile::readBounded(path, kMaxMimeappsBytes);
    // A file that can't be read counts as one with no groups, so the caller moves on to the next
    // in the list.
    if (!file.isRead())
        return groups;
    QString group;
    for (const QByteArray& raw : file.bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Only the first equals sign splits, so a value may hold more of them. Lines with no key
        // are dropped, and a group that appears twice is merged under one name.
        if (eq > 0)
            groups[group].append({ line.left(eq).trimmed(), line.mid(eq + 1).trimmed() });
    }
    return groups;
}

// Gathers the ids from every line with this key, in file order: "a.desktop;b.desktop;" gives two,
// as the empty part after the last semicolon is skipped.
QStringList idsFor(const QList<QPair<QString, QString>>& group, const QString& mimeType)
{
    QStringList out;
    for (const auto& [key, value] : group)
        if (key == mimeType)
            out << value.split(';', Qt::SkipEmptyParts);
    return out;
}

} // namespace

std::shared_ptr<Workspace> Workspace::createDefault()
{
    return std::make_shared<WorkspaceLinux>();
}

QStringList WorkspaceLinux::dataDirs()
{
    return QStringList { envOr("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share")) }
        + pathList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
}

// Lists files from strongest to weakest; defaultFor() relies on that order. With
// XDG_CURRENT_DESKTOP set to "X:GNOME", each folder gives x-mimeapps.list, gnome-mimeapps.list and
// then the plain mimeapps.list.
QStringList WorkspaceLinux::mimeappsFiles()
{
    QStringList desktops;
    for (const QString& d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':', Qt::SkipEmptyParts))
        desktops << d.toLower();
    QStringList folders { envOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config")) };
    folders += pathList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    for (const QString& data : dataDirs())
        folders << data + QStringLiteral("/applications");
    QStringList files;
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops)
            files << folder + '/' + desktop + QStringLiteral("-mimeapps.list");
        files << folder + QStringLiteral("/mimeapps.list");
    }
    return files;
}

QList<DesktopFile> WorkspaceLinux::entries() const
{
    QList<DesktopFile> out;
    QSet<QString> seen;
    const QString locale = messagesLocale();
    for (const QString& data : dataDirs()) {
        const QString base = data + QStringLiteral("/applications");
        QStringList paths;
        QDirIterator it(base, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        // The iterator promises no order. Sorting makes the result repeatable, also when two paths
        // in one folder give the same id: kde-a.desktop sorts before kde/a.desktop and wins.
        paths.sort();
        for (const QString& path : paths) {
            // The id is the path below the applications folder with dashes for slashes:
            // kde/a.desktop becomes kde-a.desktop.
            const QString id = path.mid(base.size() + 1).replace('/', '-');
            if (seen.contains(id))
                continue;
            // A hidden entry still hides the same id in later folders.
            seen.insert(id);
            const auto file = RegularFile::readBounded(path, DesktopFile::maxBytes);
            if (!file.isRead())
                continue;
            if (auto e = DesktopFile::parse(file.bytes, id, locale); e && e->installed())
                out << *e;
        }
    }
    return out;
}

std::optional<DesktopFile> WorkspaceLinux::entry(const QString& desktopId) const
{
    // Ids are unique in entries(), so the first match is the only one. Each call reads all entries
    // again; a loop over many ids should hold its own list, as defaultFor() does.
    for (const DesktopFile& e : entries())
        if (e.id == desktopId)
            return e;
    return std::nullopt;
}

// Tries three sources in turn: defaults, added associations, then what the entries themselves
// claim to open. An id that is not among the installed entries is passed over.
std::optional<QString> WorkspaceLinux::defaultFor(const QString& mimeType) const
{
    const QList<DesktopFile> all = entries();
    auto installed = [&](const QString& id) {
        return std::any_of(all.begin(), all.end(), [&](const DesktopFile& e) { return e.id == id; });
    };
    QList<QHash<QString, QList<QPair<QString, QString>>>> files;
    for (const QString& path : mimeappsFiles())
        files << readGroups(path);
    // All files are searched for a default before any association counts, so a system-wide default
    // beats an association the user added.
    for (const auto& groups : files)
        for (const QString& id : idsFor(groups.value(QStringLiteral("Default Applications")), mimeType))
            if (installed(id))
                return id;
    QSet<QString> removed;
    for (const auto& groups : files) {
        // Added ids are checked before this file's removals are recorded, so a removal only
        // affects weaker files and the entries' own claims, not additions in the same file.
        for (const QString& id : idsFor(groups.value(QStringLiteral("Added Associations")), mimeType))
            if (installed(id) && !removed.contains(id))
                return id;
        for (const QString& id : idsFor(groups.value(QStringLiteral("Removed Associations")), mimeType))
            removed.insert(id);
    }
    // By now the removals of all files are known, and the first remaining entry in folder order
    // wins.
    for (const DesktopFile& e : all)
        if (e.mimeTypes.contains(mimeType) && !removed.contains(e.id))
            return e.id;
    return std::nullopt;
}

QString WorkspaceLinux::fullUserName()
{
    // The record sits in static storage that a later lookup may overwrite, so the name is copied
    // out before returning. The field holds comma-separated parts, of which the first is the full
    // name: "Full Name,Room 12" gives "Full Name".
    const passwd* pw = getpwuid(getuid());
    if (!pw || !pw->pw_gecos)
        return {};
    return QString::fromUtf8(pw->pw_gecos).section(',', 0, 0);
}

std::optional<QString> WorkspaceLinux::application(Role role)
{
    switch (role) {
    case Role::webBrowser:
        return defaultFor(QStringLiteral("x-scheme-handler/https"));
    case Role::fileManager:
        return defaultFor(QStringLiteral("inode/directory"));
    case Role::textEditor:
        return defaultFor(QStringLiteral("text/plain"));
    case Role::terminal:
        // There is no MIME type to ask for here, so the first visible entry in the terminal
        // category is taken, the user's folder first.
        for (const DesktopFile& e : entries())
            if (!e.noDisplay && e.categories.contains(QStringLiteral("TerminalEmulator")))
                return e.id;
        return std::nullopt;
    case Role::systemSettings: {
        const QList<DesktopFile> all = entries();
        // The outer loop runs over the known ids, so their order decides and not the order of the
        // folders.
        for (const QString& id : kSettingsApps)
            if (std::any_of(all.begin(), all.end(), [&](const DesktopFile& e) { return e.id == id; }))
                return id;
        return std::nullopt;
    }
    }
    return std::nullopt;
}

bool WorkspaceLinux::launch(const QString& desktopId)
{
    const auto e = entry(desktopId);
    if (!e)
        return false;
    auto command = DesktopFile::commandLine(e->exec);
    if (!command)
        return false;
    if (e->terminal) {
        // A program for the terminal gets one to run in, the one the Terminal launcher opens.
        const auto terminalId = application(Role::terminal);
        const auto terminal = terminalId ? entry(*terminalId) : std::nullopt;
        const auto terminalCommand = terminal ? DesktopFile::commandLine(terminal->exec) : std::nullopt;
        if (!terminalCommand)
            return false;
        // The terminal entry's own option wins, even if it is empty. Otherwise the program's file
        // name is looked up, so /usr/bin/kgx finds kgx, and "-e" serves the rest.
        const QString arg = terminal->terminalExecArg.value_or(
            kTerminalExecArgs.value(QFileInfo(terminalCommand->first()).fileName(), QStringLiteral("-e")));
        QStringList wrapped = *terminalCommand;
        if (!arg.isEmpty())
            wrapped << arg;
        // The terminal's words come first: gnome-terminal and htop give "gnome-terminal -- htop",
        // while kitty gives "kitty htop".
        command = wrapped + *command;
    }
    // The arguments go as a list with no shell between, so spaces in them need no quoting. The
    // result tells only whether the program started.
    return QProcess::startDetached(command->first(), command->mid(1));
}

} // namespace platform
