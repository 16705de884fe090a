#include "clipboard/ClipboardRules.h"

#include "clipboard/ClipLogic.h"

#include <QStringList>
#include <algorithm>

namespace ClipboardRules {

QSet<QString> parse(const QString& raw)
{
    QSet<QString> ids;
    for (const QString& piece : raw.split(u',', Qt::SkipEmptyParts)) {
        const QString id = ClipLogic::trimSpacesAndTabs(piece);
        if (!id.isEmpty())
            ids.insert(id);
    }
    return ids;
}

QString serialize(const QSet<QString>& ids)
{
    QList<QString> sorted(ids.begin(), ids.end());
    // Code point order: UTF-16 order differs above the basic plane, so compare as UCS-4.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return sorted.join(u',');
}

QString toggled(const QString& id, const QString& raw)
{
    QSet<QString> ids = parse(raw);
    if (ids.contains(id))
        ids.remove(id);
    else
        ids.insert(id);
    return serialize(ids);
}

} // namespace ClipboardRules
