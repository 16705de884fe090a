#include "door/OpenByPath.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

namespace {

struct Objects {
    // Object file -> the source file below the root it was compiled from.
    QHash<QString, QString> sources;
    QStringList problems;
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The objects a manifest lists ("target folder<TAB>object<TAB>object…" a line), with their sources.
Objects objectsOf(const QString& manifest, const QString& root)
{
    Objects out;
    const QByteArray text = fileBytes(manifest);
    if (text.isEmpty())
        out.problems << manifest + " lists no object files";
    for (const QString& line : QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t', Qt::SkipEmptyParts);
        for (const QString& object : fields.mid(1)) {
            const QString source = OpenByPath::sourceOf(object, fields.first(), root);
            if (source.isEmpty())
                continue;
            if (!QFile::exists(object))
                out.problems << object + " is not built";
            else
                out.sources.insert(object, source);
        }
    }
    return out;
}

// The forms each source file calls.
QHash<QString, QSet<QString>> formsBySource(const Objects& objects, QList<OpenByPath::Finding>* findings)
{
    QString error;
    *findings = OpenByPath::scan(QStringLiteral(ORVINTA_NM), objects.sources.keys(), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    QHash<QString, QSet<QString>> out;
    for (const auto& finding : std::as_const(*findings))
        out[objects.sources.value(finding.object)].insert(finding.form);
    return out;
}

QString root() { return QDir::cleanPath(qEnvironmentVariable("ORVINTA_SOURCE_DIR")); }

} // namespace

// The check itself, on a fixture: every form of opening a file by path it knows is found, written
// as code writes it, and none of the look-alikes that open nothing (or only a descriptor) is.
TEST(OneDoorTest, TheCheckFindsEveryFormAndNoLookAlike)
{
    const Objects objects = objectsOf(QStringLiteral(ORVINTA_DOOR_FIXTURE_OBJECTS), root());
    ASSERT_TRUE(objects.problems.isEmpty()) << objects.problems.join(u'\n').toStdString();
    QList<OpenByPath::Finding> findings;
    const auto found = formsBySource(objects, &findings);
    QStringList missed;
    for (const QString& form : OpenByPath::forms()) {
        if (!found.value("tests/door/fixtures/OpensByPath.cpp").contains(form))
            missed << form;
    }
    EXPECT_TRUE(missed.isEmpty()) << "not found: " << missed.join(", ").toStdString();
    QStringList wrong;
    for (const auto& finding : std::as_const(findings)) {
        if (objects.sources.value(finding.object).endsWith("OpensNothing.cpp"))
            wrong << finding.form + ": " + finding.symbol;
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

// Outside src/platform/ no code opens a file by path or decodes a picture itself: a file a user
// or another program can put in place is read through platform::RegularFile (a regular file under
// a bound, never blocking), a picture through platform::ImageFile (bounded by pixel count). The few
// places that may are listed, each with its reason, in allowed-opens.txt; an entry that no longer
// matches anything is an error too, so the list stays what the code does.
TEST(OneDoorTest, NoCodeOutsideThePlatformOpensAFileByPath)
{
    QStringList problems;
    const QList<OpenByPath::Allowed> allowed = OpenByPath::parseAllowed(fileBytes(QStringLiteral(ORVINTA_DOOR_ALLOWED)), &problems);
    const Objects objects = objectsOf(QStringLiteral(ORVINTA_DOOR_PROGRAM_OBJECTS), root());
    problems += objects.problems;
    QList<OpenByPath::Finding> findings;
    formsBySource(objects, &findings);

    QSet<QPair<QString, QString>> used;
    for (const auto& finding : std::as_const(findings)) {
        const QString source = objects.sources.value(finding.object);
        if (source.startsWith(QLatin1String("src/platform/")))
            continue;
        const auto entry = std::find_if(allowed.begin(), allowed.end(),
            [&](const OpenByPath::Allowed& a) { return a.file == source && a.form == finding.form; });
        if (entry == allowed.end())
            problems << QStringLiteral("%1: %2 (%3): read through platform::RegularFile or platform::ImageFile")
                            .arg(source, finding.form, finding.symbol);
        else
            used.insert({ entry->file, entry->form });
    }
    for (const auto& entry : allowed) {
        if (!used.contains({ entry.file, entry.form }))
            problems << QStringLiteral("allowed-opens.txt line %1: %2 no longer calls %3: remove the entry")
                            .arg(entry.line)
                            .arg(entry.file, entry.form);
    }
    problems.removeDuplicates();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}
