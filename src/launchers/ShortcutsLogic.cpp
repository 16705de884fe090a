#include "launchers/ShortcutsLogic.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace ShortcutsLogic {

QStringList parse(const QString& output)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\R"));
    QStringList out;
    QSet<QString> seen;
    for (const QString& line : output.split(lineBreak, Qt::SkipEmptyParts)) {
        qsizetype start = 0;
        qsizetype end = line.size();
        while (start < end && (line[start] == u' ' || line[start] == u'\t'))
            ++start;
        while (end > start && (line[end - 1] == u' ' || line[end - 1] == u'\t'))
            --end;
        const QString name = line.mid(start, end - start);
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        out << name;
    }
    return out;
}

QStringList filter(const QStringList& names, const QString& query)
{
    const QStringList words = query.toLower().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return names;
    QStringList out;
    for (const QString& name : names) {
        const QString lower = name.toLower();
        if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return lower.contains(w); }))
            out << name;
    }
    return out;
}

int gridHeight(int count)
{
    const int rows = (std::max(count, 0) + 2) / 3;
    return std::min(std::max(rows, 1) * 40 - 8, 130);
}

} // namespace ShortcutsLogic
