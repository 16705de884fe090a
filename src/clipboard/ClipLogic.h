#pragma once

#include "clipboard/ClipItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Rules of the clipboard history: trimming and ordering the list, the short age label and the
// colour values recognised in copied text. Pure functions, safe on any thread.
namespace ClipLogic {

// Drops unpinned clips from the end until at most max remain; pinned clips always stay.
QList<ClipItem> trimmed(const QList<ClipItem>& items, int max);
// Pinned clips first, then the others, each group in its input order.
QList<ClipItem> ordered(const QList<ClipItem>& items);
// "now", "5m", "3h", "2d": the age of something dated date at now.
QString shortAge(const QDateTime& date, const QDateTime& now);
// "#abc", "#aabbcc" or "rgb(r, g, b)" with channels in 0…255; none for anything else.
std::optional<ClipColor> color(const QString& text);

// Tab and every space separator (Unicode Zs).
bool isSpaceOrTab(char32_t c);
// Those plus U+000A…U+000D, U+0085 and the line and paragraph separators.
bool isWhiteSpaceOrLineBreak(char32_t c);
QString trimSpacesAndTabs(const QString& text);
QString trimWhiteSpace(const QString& text);
// User-perceived characters (grapheme clusters).
qint64 characterCount(const QString& text);

} // namespace ClipLogic
