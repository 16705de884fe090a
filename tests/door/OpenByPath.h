#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the one-door check looks for: the calls that open a file by its path, or decode a picture
// without the door's pixel bound, named by the form a reader of the code knows them by. It reads
// what each object file of the program calls (its undefined symbols), so every way of writing the
// call is caught, through macros, templates and inline code alike.
namespace OpenByPath {

// Every form the check knows, in the order of its rules.
QStringList forms();
// The form of one demangled symbol an object file calls; none when it opens nothing by path.
std::optional<QString> formOf(const QString& symbol);

struct Finding {
    QString object;
    QString form;
    QString symbol;
};

// The calls of each object file that open a file by path, read with nm; error set when nm could
// not read them.
QList<Finding> scan(const QString& nm, const QStringList& objects, QString* error);

// One allowed place: a source file and a form, with the reason it may open files there.
struct Allowed {
    QString file;
    QString form;
    QString reason;
    int line = 0;
};

// The allow-list's entries, one a line ("file | form | reason"; '#' starts a comment); problems
// lists the lines that are not such an entry, or name a form the check does not know.
QList<Allowed> parseAllowed(const QByteArray& text, QStringList* problems);

// The source file below root an object file was compiled from (CMake's object names: the source's
// path below its target's folder, ".." written "__", ".o" added); empty for generated sources.
QString sourceOf(const QString& object, const QString& targetSourceDir, const QString& root);

} // namespace OpenByPath
