/*
 * Reads the text of a .desktop file into a DesktopFile, tells whether its program is present, and
 * splits an Exec string into arguments. parse first gathers the raw values of the [Desktop Entry]
 * group in a hash, and only then picks the localized ones and decodes their string escapes.
 * Quoting is a second layer, which parse leaves in exec for commandLine to undo. installed needs
 * only the fields of a parsed entry and a look at the file system.
 */
#include "platform/linux/DesktopFile.h"

#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace platform {

namespace {

// The string escapes of the Desktop Entry format (\s \n \t \r \\).
QString unescape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash that ends the value has nothing to escape and is kept as it is; the test
        // also keeps value[++i] in range.
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        // An unknown escape keeps its backslash, so quoting meant for commandLine survives: \\$ in
        // the file becomes \$ here, and commandLine turns that into $ inside quotes.
        const QChar n = value[++i];
        if (n == 's')
            out += ' ';
        else if (n == 'n')
            out += '\n';
        else if (n == 't')
            out += '\t';
        else if (n == 'r')
            out += '\r';
        else if (n == '\\')
            out += '\\';
        else
            out += QStringLiteral("\\") + n;
    }
    return out;
}

QStringList list(const QString& value)
{
    QStringList out;
    // Skipping empty parts lets a list end in a semicolon: "Network;Email;" gives two items, not
    // three.
    for (const QString& piece : value.split(';', Qt::SkipEmptyParts))
        out << piece.trimmed();
    return out;
}

// lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang: best first.
QStringList localeKeys(QString locale)
{
    locale = locale.section('.', 0, 0) + (locale.contains('@') ? '@' + locale.section('@', 1) : QString());
    const QString modifier = locale.contains('@') ? locale.section('@', 1) : QString();
    const QString base = locale.section('@', 0, 0);
    const QString lang = base.section('_', 0, 0);
    const bool hasCountry = base.contains('_');
    // For de_DE the keys are de_DE, then de. An empty locale gives none, which leaves the caller
    // with the plain key.
    QStringList keys;
    if (hasCountry && !modifier.isEmpty())
        keys << base + '@' + modifier;
    if (hasCountry)
        keys << base;
    if (!modifier.isEmpty())
        keys << lang + '@' + modifier;
    if (!lang.isEmpty())
        keys << lang;
    return keys;
}

} // namespace

std::optional<DesktopFile> DesktopFile::parse(const QByteArray& text, const QString& id, const QString& locale)
{
    QHash<QString, QString> values;
    bool inEntry = false;
    bool seenEntry = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        // Trimming also takes off the carriage return of files with CRLF line ends.
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Any other group header switches inEntry off again, so the Name or Exec of a later
            // group cannot pass for the entry's own.
            inEntry = line == QStringLiteral("[Desktop Entry]");
            seenEntry = seenEntry || inEntry;
            continue;
        }
        if (!inEntry)
            continue;
        // Position -1 is a line without "=", and 0 one with an empty key; both are skipped without
        // failing the parse.
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The first value of a key counts.
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1).trimmed());
    }
    // Tested only after the loop, since Type may stand anywhere in the group.
    if (!seenEntry || values.value(QStringLiteral("Type")) != QStringLiteral("Application"))
        return std::nullopt;

    // Tries Name[de_DE], then Name[de], then Name. A localized key that is present but empty still
    // wins, and a key missing altogether gives an empty string.
    auto localized = [&](const QString& key) {
        for (const QString& l : localeKeys(locale))
            if (values.contains(key + '[' + l + ']'))
                return unescape(values.value(key + '[' + l + ']'));
        return unescape(values.value(key));
    };
    DesktopFile e;
    e.id = id;
    e.name = localized(QStringLiteral("Name"));
    e.icon = localized(QStringLiteral("Icon"));
    e.exec = unescape(values.value(QStringLiteral("Exec")));
    e.tryExec = unescape(values.value(QStringLiteral("TryExec")));
    e.startupWMClass = unescape(values.value(QStringLiteral("StartupWMClass")));
    e.categories = list(values.value(QStringLiteral("Categories")));
    e.mimeTypes = list(values.value(QStringLiteral("MimeType")));
    // Only the exact word "true" counts; "True", "1" or a missing key leave the flag false.
    e.hidden = values.value(QStringLiteral("Hidden")) == QStringLiteral("true");
    e.noDisplay = values.value(QStringLiteral("NoDisplay")) == QStringLiteral("true");
    e.terminal = values.value(QStringLiteral("Terminal")) == QStringLiteral("true");
    // Asks for the key rather than its value, so that a key present but empty stays distinct from
    // none.
    if (values.contains(QStringLiteral("X-TerminalArgExec")))
        e.terminalExecArg = unescape(values.value(QStringLiteral("X-TerminalArgExec")));
    return e;
}

bool DesktopFile::installed() const
{
    if (hidden)
        return false;
    if (tryExec.isEmpty())
        return true;
    if (tryExec.startsWith('/')) {
        const QFileInfo info(tryExec);
        // Directories can carry the execute bit too, hence isFile.
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(tryExec).isEmpty();
}

// Walks exec once, collecting characters in current and moving them to args at each blank outside
// quotes. inArg tells an argument that is there but empty, such as "", from a mere run of blanks.
// For example, app --name="a b" %U gives "app" and "--name=a b".
std::optional<QStringList> DesktopFile::commandLine(const QString& exec)
{
    QStringList args;
    QString current;
    bool inArg = false;
    bool quoted = false;
    // Whether the argument so far is nothing but a field code, which drops it whole.
    bool onlyFieldCode = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() && QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                // Inside quotes a backslash escapes only the quote, backtick, dollar sign and
                // backslash; before anything else it is kept as text.
                current += exec[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (inArg && !(onlyFieldCode && current.isEmpty()))
                args << current;
            current.clear();
            inArg = false;
            onlyFieldCode = false;
            continue;
        }
        if (!inArg) {
            inArg = true;
            onlyFieldCode = false;
        }
        if (c == '"') {
            quoted = true;
            onlyFieldCode = false;
        } else if (c == '%' && i + 1 < exec.size()) {
            const QChar code = exec[++i];
            if (code == '%') {
                current += '%';
            } else if (current.isEmpty()) {
                // Only marks the argument: with %f.txt text follows, so ".txt" is still kept,
                // which is why the tests also look at current. A code after text just vanishes:
                // --file=%f gives "--file=".
                onlyFieldCode = true;
            }
        } else {
            current += c;
        }
    }
    if (quoted)
        return std::nullopt;
    // The last argument has no blank after it to close it, so the same rule is applied once more.
    if (inArg && !(onlyFieldCode && current.isEmpty()))
        args << current;
    // Without a program name there is nothing to run, as when Exec holds only field codes or
    // starts with "".
    if (args.isEmpty() || args.first().isEmpty())
        return std::nullopt;
    return args;
}

} // namespace platform
