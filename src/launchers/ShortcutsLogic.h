#pragma once

#include <QString>
#include <QStringList>

// Names from the shortcuts helper's list, and the search over them.
namespace ShortcutsLogic {

// The lines of output, trimmed of blanks and tabs; empty lines and later repeats dropped.
QStringList parse(const QString& output);
// The names containing every word of the query (split at spaces), case-insensitively, in order;
// all names for a query without words.
QStringList filter(const QStringList& names, const QString& query);
// Height of the grid for count names: rows of three, 40 px a row less 8, at most 130.
int gridHeight(int count);

} // namespace ShortcutsLogic
