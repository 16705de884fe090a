/*
 * Finds out which source files open files by path, by matching the undefined symbols of their
 * object files against a table of patterns. A scan runs nm once over all the objects, reads its
 * output line by line and turns each matching symbol into a finding that carries the object, the
 * form and the symbol. The form names tie the parts together: the allow-list parser accepts only
 * names from the same table, so its entries can be compared with findings as plain strings.
 * Mapping an object back to its source is a separate step, based on CMake's naming of object
 * paths.
 */
#include "door/OpenByPath.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace OpenByPath {

namespace {

// The form is both the name shown in reports and the key used in the allow-list, so renaming one
// makes the entries that use the old name invalid.
struct Rule {
    const char* form;
    // Matches the demangled symbol, whole.
    const char* symbol;
};

// C functions come without their arguments; the 64-bit and checked variants of glibc count too.
const Rule kRules[] = {
    // By name, with or without the new file's permissions; not on a descriptor or a FILE.
    { "QFile::open", R"(QFile::open\(QFlags<QIODeviceBase::OpenModeFlag>(, QFlags<QFileDevice::Permission>)?\))" },
    { "QFile::copy", R"(QFile::copy\(.*)" },
    { "QSaveFile", R"(QSaveFile::QSaveFile\(.*)" },
    { "QTemporaryFile", R"(QTemporaryFile::QTemporaryFile\(.*)" },
    { "QLockFile", R"(QLockFile::QLockFile\(.*)" },
    { "std::fstream", R"(std::(basic_filebuf<.*>::open|basic_[io]?fstream<.*>::(basic_[io]?fstream|open))\(.*)" },
    { "open", R"((__)?open(at)?(64)?(_2)?|creat(64)?)" },
    { "fopen", R"((fopen|freopen)(64)?)" },
    { "mmap", R"(mmap(64)?)" },
    { "QImageReader", R"(QImageReader::(QImageReader|setFileName|imageFormat)\(.*)" },
    { "QImageWriter on a path", R"(QImageWriter::(QImageWriter\(QString const&.*|setFileName\(.*))" },
    { "QImage on a path", R"(QImage::(QImage\(QString const&.*|load\(.*|save\(QString const&.*))" },
    { "QImage::fromData", R"(QImage::(fromData|loadFromData)\(.*)" },
    { "QPixmap on a path", R"(QPixmap::(QPixmap\(QString const&.*|load\(.*|save\(QString const&.*))" },
    { "QPixmap::loadFromData", R"(QPixmap::loadFromData\(.*)" },
    { "QIcon on a path", R"(QIcon::(QIcon\(QString const&\)|addFile\(.*|fromTheme\(.*))" },
    { "QMovie", R"(QMovie::(QMovie\(.*|setFileName\(.*))" },
    { "QMimeDatabase on a file", R"(QMimeDatabase::mimeTypeForFile\(.*)" },
    { "QSettings", R"(QSettings::QSettings\(.*)" },
    { "QFontDatabase on a path", R"(QFontDatabase::addApplicationFont\(.*)" },
    { "QPdfWriter on a path", R"(QPdfWriter::QPdfWriter\(QString const&.*)" },
    { "std::filesystem copy", R"(std::filesystem::(__cxx11::)?copy(_file)?\(.*)" },
    { "open in a child", R"(posix_spawn_file_actions_addopen)" },
};

// Compiled on the first call and shared afterwards. The list keeps the table's order, which
// forms() and formOf() both follow.
const QList<QPair<QString, QRegularExpression>>& rules()
{
    // Anchoring makes each pattern cover the whole symbol, including patterns with a top-level
    // "|". Without it the "open" rule would also match inside "fopen" or "QFile::open(...)". With
    // it, "__openat64_2" still matches, as "__", "open", "at", "64" and "_2".
    static const auto compiled = [] {
        QList<QPair<QString, QRegularExpression>> out;
        for (const Rule& rule : kRules)
            out.append({ QString::fromLatin1(rule.form),
                QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(rule.symbol))) });
        return out;
    }();
    return compiled;
}

} // namespace

QStringList forms()
{
    QStringList out;
    for (const auto& [form, pattern] : rules())
        out << form;
    return out;
}

std::optional<QString> formOf(const QString& symbol)
{
    // The first matching rule decides, so where two patterns overlap the earlier one names the
    // form.
    for (const auto& [form, pattern] : rules()) {
        if (pattern.match(symbol).hasMatch())
            return form;
    }
    return std::nullopt;
}

// The error is written only on failure, and the result is then empty, just as when nothing was
// found. Callers must pass a valid pointer to an empty string and check it before trusting an
// empty list.
QList<Finding> scan(const QString& nm, const QStringList& objects, QString* error)
{
    QList<Finding> findings;
    // Given no file arguments, nm would look for a.out instead.
    if (objects.isEmpty())
        return findings;
    QProcess process;
    // "-C" demangles C++ names, which the patterns rely on; "-u" limits the output to undefined
    // symbols; "--" keeps an object path that starts with a dash from being read as an option.
    process.start(nm, QStringList { "-C", "-u", "--" } + objects);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = nm + ": " + QString::fromLocal8Bit(process.readAllStandardError()).trimmed() + process.errorString();
        return findings;
    }
    // With one file nm names none; with several it names each before its symbols.
    QString object = objects.size() == 1 ? objects.first() : QString();
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        // A line such as "dir/a.o:" starts a new object, and the symbols after it belong to that
        // object. Symbol lines are told apart by their leading blanks.
        if (!line.startsWith(u' ') && line.endsWith(u':')) {
            object = line.chopped(1);
            continue;
        }
        const QString trimmed = line.trimmed();
        // Only type "U" counts; weak undefined symbols, which nm marks "w" or "v", are passed
        // over.
        if (!trimmed.startsWith(QLatin1String("U ")))
            continue;
        const QString symbol = trimmed.mid(2).trimmed();
        if (const auto form = formOf(symbol))
            findings.append({ object, *form, symbol });
    }
    return findings;
}

QList<Allowed> parseAllowed(const QByteArray& text, QStringList* problems)
{
    QList<Allowed> out;
    const QStringList known = forms();
    int number = 0;
    for (const QString& raw : QString::fromUtf8(text).split(u'\n')) {
        // Blank and comment lines are counted too, so the number matches the line in the text
        // file.
        ++number;
        // The text is cut at the first "#", so a reason cannot contain one.
        const QString line = raw.section(u'#', 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(u'|');
        Allowed entry;
        entry.line = number;
        // With any other number of parts the entry's fields stay empty, and the check below
        // rejects it along with entries that have an empty field.
        if (parts.size() == 3) {
            entry.file = parts[0].trimmed();
            entry.form = parts[1].trimmed();
            entry.reason = parts[2].trimmed();
        }
        if (entry.file.isEmpty() || entry.reason.isEmpty() || !known.contains(entry.form)) {
            *problems << QStringLiteral("line %1: \"%2\" is not \"file | form | reason\" with a form the check knows").arg(number).arg(raw);
            continue;
        }
        out.append(entry);
    }
    return out;
}

QString sourceOf(const QString& object, const QString& targetSourceDir, const QString& root)
{
    // Captures what follows the target's ".dir" folder, without the final ".o":
    // "/b/CMakeFiles/app.dir/__/src/x.cpp.o" gives "__/src/x.cpp".
    static const QRegularExpression inTarget(QStringLiteral("/CMakeFiles/[^/]+\\.dir/(.+)\\.o$"));
    const auto match = inTarget.match(object);
    if (!match.hasMatch())
        return {};
    QStringList parts = match.captured(1).split(u'/');
    for (QString& part : parts) {
        if (part == QLatin1String("__"))
            part = QStringLiteral("..");
    }
    // With the target folder "/r/tests" and the root "/r", "../src/x.cpp" cleans to
    // "/r/src/x.cpp", and the result is "src/x.cpp".
    const QString source = QDir::cleanPath(targetSourceDir + u'/' + parts.join(u'/'));
    const QString relative = QDir(root).relativeFilePath(source);
    // Sources outside the root, or no longer on disk, give an empty string, the same answer as for
    // a path that is not a CMake object.
    if (relative.startsWith(QLatin1String("../")) || !QFileInfo(source).isFile())
        return {};
    return relative;
}

} // namespace OpenByPath
