#pragma once

#include <QList>
#include <QString>
#include <optional>

// One emoji: its characters (possibly several code points) and its short name.
struct EmojiItem {
    QString emoji;
    QString name;

    bool operator==(const EmojiItem&) const = default;
};

struct EmojiGroup {
    QString name;
    QString icon;
    QList<EmojiItem> items;
};

// The searchable catalogue, parsed once on first use and shared for the life of the process.
namespace EmojiLibrary {

// The lines of one group's text: the emoji up to the first blank, the name after it (later
// blanks stay in the name); empty lines and lines without a blank are skipped.
QList<EmojiItem> parse(const QString& text);

const QList<EmojiGroup>& groups();
// Every item, group after group.
const QList<EmojiItem>& all();
// The item of an emoji text; the first one wins should an emoji occur twice.
std::optional<EmojiItem> item(const QString& emoji);

// The items whose lower-cased name contains every word of the query (split at spaces), in
// catalogue order; nothing for a query without words.
QList<EmojiItem> search(const QString& query);

} // namespace EmojiLibrary
