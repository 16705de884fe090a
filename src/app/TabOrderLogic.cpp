#include "app/TabOrderLogic.h"

#include <QSet>

namespace TabOrderLogic {

namespace {

bool isBlank(QChar c)
{
    // White space other than line breaks.
    if (c == '\n' || c == '\r' || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85) || c == QChar(0x2028)
        || c == QChar(0x2029))
        return false;
    return c.isSpace();
}

QString trimBlanks(const QString& s)
{
    qsizetype start = 0, end = s.size();
    while (start < end && isBlank(s[start]))
        ++start;
    while (end > start && isBlank(s[end - 1]))
        --end;
    return s.mid(start, end - start);
}

} // namespace

QStringList parse(const QString& text)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& piece : text.split(',', Qt::SkipEmptyParts)) {
        const QString id = trimBlanks(piece);
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        out << id;
    }
    return out;
}

QStringList ordered(const QStringList& defaults, const QString& saved)
{
    const QSet<QString> known(defaults.begin(), defaults.end());
    QStringList out;
    for (const QString& id : parse(saved))
        if (known.contains(id))
            out << id;
    const QSet<QString> first(out.begin(), out.end());
    for (const QString& id : defaults)
        if (!first.contains(id))
            out << id;
    return out;
}

} // namespace TabOrderLogic
