#pragma once

#include "launchers/EmojiLibrary.h"

#include <QList>
#include <QString>

// What the emoji picker shows and remembers, apart from its widgets.
namespace EmojiPickerLogic {

inline const QString kRecent = QStringLiteral("Recent");
constexpr int kMaxRecents = 24;

// The stored recent emoji ("emoji_recents": newest first, joined by blanks) as items; unknown
// emoji are skipped.
QList<EmojiItem> recents(const QString& raw);
// The stored text after picking item: it first, then the other known recents, at most 24.
QString picking(const QString& raw, const EmojiItem& item);

// Search results for a query with words, else the recents for "Recent", else the named group
// (nothing for an unknown name).
QList<EmojiItem> shown(const QString& query, const QString& selectedGroup, const QString& recentsRaw);
// The group the picker opens on: "Smileys & Emotion" with 11 recents or fewer, else selected.
QString openingGroup(int recentCount, const QString& selected);
// The text under an empty grid.
QString emptyText(const QString& query);
// A name with every word capitalised ("OK hand" → "Ok Hand"), for tooltips.
QString title(const QString& name);
// Whether the query, trimmed of blanks and tabs, is empty.
bool isBlank(const QString& query);
// The emoji as the colour emoji font draws it in one piece: without the emoji presentation
// selector U+FE0F. That font draws emoji presentation anyway and has no glyph of its own for the
// selector, so text layout would take it from another font, which splits a joined emoji (heart
// on fire, couple with heart) into its parts.
QString drawable(const QString& emoji);

} // namespace EmojiPickerLogic
