/*
 * Turns the two stored texts into tab lists and edits back into text, keeping no state between
 * calls. The path for display is disabled() to parse, ordered() to arrange the catalogue, then
 * inNotch() and moreTools() to split that one list. Edits go the other way: withTab() yields a new
 * disabled text, while moveUp() and moveDown() only work out a Move, whose numbers fit the offsets
 * and destination that moveInNotch() applies.
 */
#include "settings/ToolsSettingsLogic.h"

#include "app/TabCatalog.h"
#include "app/TabOrderLogic.h"

#include <QHash>
#include <algorithm>

namespace ToolsSettingsLogic {

QSet<QString> disabled(const QString& raw)
{
    QSet<QString> out;
    for (const QString& piece : raw.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.insert(piece);
    return out;
}

// A QSet has no dependable iteration order, so without the sort equal sets could give different
// texts, and restoreEnabled() compares texts, not sets.
QString serializeDisabled(const QSet<QString>& ids)
{
    QStringList sorted(ids.begin(), ids.end());
    // QString's operator< compares UTF-16 code units: character-code order, not the locale's.
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(QLatin1Char(','));
}

// Adding an id that is already there or removing an absent one leaves the set as it was, but the
// text still comes back sorted and without duplicates.
QString withTab(const QString& raw, const QString& id, bool inNotch)
{
    QSet<QString> set = disabled(raw);
    if (inNotch)
        set.remove(id);
    else
        set.insert(id);
    return serializeDisabled(set);
}

QList<NotchTab> ordered(const QList<NotchTab>& defaultTabs, const QString& orderRaw)
{
    QHash<QString, NotchTab> byId;
    for (const NotchTab& tab : defaultTabs)
        byId.insert(tab.id, tab);
    QList<NotchTab> out;
    // The position comes from the id list and the tab data from the hash.
    for (const QString& id : TabOrderLogic::ordered(ids(defaultTabs), orderRaw))
        if (const auto it = byId.constFind(id); it != byId.cend())
            out << *it;
    return out;
}

QList<NotchTab> inNotch(const QList<NotchTab>& ordered, const QSet<QString>& disabled)
{
    QList<NotchTab> out;
    for (const NotchTab& tab : ordered)
        if (!disabled.contains(tab.id))
            out << tab;
    return out;
}

// The exact complement of inNotch(): with the same arguments, a tab lands in one of the two lists
// and keeps its relative order.
QList<NotchTab> moreTools(const QList<NotchTab>& ordered, const QSet<QString>& disabled)
{
    QList<NotchTab> out;
    for (const NotchTab& tab : ordered)
        if (disabled.contains(tab.id))
            out << tab;
    return out;
}

QStringList ids(const QList<NotchTab>& tabs)
{
    QStringList out;
    for (const NotchTab& tab : tabs)
        out << tab.id;
    return out;
}

QString moveInNotch(QStringList ids, const QStringList& moreToolsIds, QList<int> offsets, int destination)
{
    // The moved rows keep their relative order and land together at the drop position, as a list
    // move does; taking them one by one from the end would move a row that was not dragged.
    std::sort(offsets.begin(), offsets.end());
    // A repeated offset would otherwise take out a second, unrelated row.
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    QStringList moved;
    int removedBefore = 0;
    // Going from the highest offset down keeps the remaining offsets valid after takeAt; prepend
    // restores the original order.
    for (auto it = offsets.crbegin(); it != offsets.crend(); ++it) {
        const int o = *it;
        if (o < 0 || o >= ids.size())
            continue;
        moved.prepend(ids.takeAt(o));
        if (o < destination)
            ++removedBefore;
    }
    // The destination was counted before the removal, so it drops by the rows taken from in front
    // of it. With A,B,C,D, offsets 0 and 1 and destination 3, C,D remain, the target is 3 - 2 = 1,
    // and the result is C,A,B,D.
    const int target = std::clamp(destination - removedBefore, 0, int(ids.size()));
    for (int i = 0; i < moved.size(); ++i)
        ids.insert(target + i, moved[i]);
    ids << moreToolsIds;
    return ids.join(QLatin1Char(','));
}

std::optional<Move> moveUp(std::optional<int> index)
{
    if (!index || *index < 1)
        return std::nullopt;
    return Move { *index, *index - 1 };
}

std::optional<Move> moveDown(std::optional<int> index, int inNotchCount)
{
    if (!index || *index >= inNotchCount - 1)
        return std::nullopt;
    // The destination is a gap counted with the row still in place. Row 1 gives destination 3,
    // which becomes 2 once the row is out; adding only 1 would put it back where it was.
    return Move { *index, *index + 2 };
}

bool restoreEnabled(const QString& tabOrder, const QString& disabledRaw)
{
    return !(tabOrder.isEmpty() && disabledRaw == TabCatalog::defaultDisabledRaw());
}

} // namespace ToolsSettingsLogic
