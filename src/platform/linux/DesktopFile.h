#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace platform {

// The [Desktop Entry] group of a .desktop file, with names picked for a locale.
struct DesktopFile {
    // Entries are a few kilobytes; a larger file is no entry and is not read.
    static constexpr qint64 maxBytes = 256 * 1024;

    QString id;
    QString name;
    QString icon;
    QString exec;
    QString tryExec;
    QString startupWMClass;
    QStringList categories;
    QStringList mimeTypes;
    bool hidden = false;
    bool noDisplay = false;
    // The program runs in a terminal ("Terminal=true").
    bool terminal = false;
    // For a terminal emulator: the option after which it runs a command with its arguments
    // ("X-TerminalArgExec"); none when the entry does not say.
    std::optional<QString> terminalExecArg;

    // None when the text holds no application entry. locale is "lang_COUNTRY@MODIFIER" or shorter.
    static std::optional<DesktopFile> parse(const QByteArray& text, const QString& id, const QString& locale);

    // Hidden entries, and entries whose TryExec program is missing, count as not installed.
    bool installed() const;

    // The program and arguments of Exec, unquoted by the Desktop Entry rules, field codes dropped;
    // none when Exec is empty or badly quoted.
    static std::optional<QStringList> commandLine(const QString& exec);
};

} // namespace platform
