/*
 * Turns the compiled-in text into items and answers lookups from tables built on first use.
 * groups() parses the text, all() joins the groups, and item() and search() both work on that
 * joined list.
 */
#include "launchers/EmojiLibrary.h"

#include "launchers/EmojiData.h"

#include <QHash>
#include <algorithm>

namespace EmojiLibrary {

QList<EmojiItem> parse(const QString& text)
{
    QList<EmojiItem> out;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype blank = line.indexOf(u' ');
        if (blank < 0)
            continue;
        out.append({ line.left(blank), line.mid(blank + 1) });
    }
    return out;
}

const QList<EmojiGroup>& groups()
{
    static const QList<EmojiGroup> table = [] {
        QList<EmojiGroup> out;
        for (const EmojiData::GroupText& g : EmojiData::groups())
            out.append({ QString::fromUtf8(g.name), QString::fromUtf8(g.icon), parse(QString::fromUtf8(g.text)) });
        return out;
    }();
    return table;
}

const QList<EmojiItem>& all()
{
    static const QList<EmojiItem> items = [] {
        QList<EmojiItem> out;
        for (const EmojiGroup& g : groups())
            out += g.items;
        return out;
    }();
    return items;
}

std::optional<EmojiItem> item(const QString& emoji)
{
    // The index stores positions in all(), which stay valid because that list is never changed
    // once built.
    static const QHash<QString, qsizetype> byEmoji = [] {
        QHash<QString, qsizetype> out;
        const QList<EmojiItem>& items = all();
        for (qsizetype i = 0; i < items.size(); ++i)
            if (!out.contains(items[i].emoji))
                out.insert(items[i].emoji, i);
        return out;
    }();
    const auto it = byEmoji.constFind(emoji);
    if (it == byEmoji.constEnd())
        return std::nullopt;
    return all().at(*it);
}

QList<EmojiItem> search(const QString& query)
{
    const QStringList words = query.toLower().split(u' ', Qt::SkipEmptyParts);
    // Without this return, all_of over no words would be true and the whole catalogue would match.
    if (words.isEmpty())
        return {};
    QList<EmojiItem> out;
    for (const EmojiItem& it : all()) {
        const QString name = it.name.toLower();
        // Words match anywhere in the name and in any order, so "art" also finds "heart".
        if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return name.contains(w); }))
            out.append(it);
    }
    return out;
}

} // namespace EmojiLibrary
