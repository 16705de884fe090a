/*
 * Holds the picker's rules as functions without state of their own: the caller passes in the
 * query, the group and the stored recents text. Recents are resolved through EmojiLibrary::item(),
 * so names come from the catalogue and only the emoji are stored.
 */
#include "launchers/EmojiPickerLogic.h"

namespace EmojiPickerLogic {

bool isBlank(const QString& query)
{
    for (QChar c : query)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

QString drawable(const QString& emoji)
{
    QString out = emoji;
    out.remove(QChar(0xFE0F));
    return out;
}

QList<EmojiItem> recents(const QString& raw)
{
    QList<EmojiItem> out;
    for (const QString& piece : raw.split(u' ', Qt::SkipEmptyParts))
        if (const auto item = EmojiLibrary::item(piece))
            out.append(*item);
    return out;
}

QString picking(const QString& raw, const EmojiItem& item)
{
    QStringList list { item.emoji };
    // Leaving out the picked emoji here moves it up instead of repeating it: picking C from "A B
    // C" gives "C A B". Going through recents() also drops unknown entries from the stored text.
    for (const EmojiItem& it : recents(raw))
        if (it.emoji != item.emoji)
            list << it.emoji;
    return list.mid(0, kMaxRecents).join(u' ');
}

QList<EmojiItem> shown(const QString& query, const QString& selectedGroup, const QString& recentsRaw)
{
    // A query with words overrides the selected group, even when nothing matches.
    if (!isBlank(query))
        return EmojiLibrary::search(query);
    if (selectedGroup == kRecent)
        return recents(recentsRaw);
    for (const EmojiGroup& g : EmojiLibrary::groups())
        if (g.name == selectedGroup)
            return g.items;
    return {};
}

QString openingGroup(int recentCount, const QString& selected)
{
    return recentCount <= 11 ? QStringLiteral("Smileys & Emotion") : selected;
}

QString emptyText(const QString& query)
{
    if (!query.isEmpty())
        return QStringLiteral("No emoji match \u201C") + query + QStringLiteral("\u201D.");
    return QStringLiteral("Emoji you use show up here.");
}

QString title(const QString& name)
{
    QStringList words = name.split(u' ');
    for (QString& w : words)
        if (!w.isEmpty())
            w = w.left(1).toUpper() + w.mid(1).toLower();
    return words.join(u' ');
}

} // namespace EmojiPickerLogic
