#pragma once

#include "productivity/TodoItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The rules of the to-do list: expiry of finished items, display order, parsing an entered line,
// and the one-line summary.
namespace TodoLogic {

struct Parsed {
    QString title;
    bool starred = false;
    bool operator==(const Parsed&) const = default;
};

// Drops the items done at least seven days before now; the rest keep their order.
QList<TodoItem> pruned(const QList<TodoItem>& items, const QDateTime& now);
// Open starred items, open items, then done items by finish time, latest first.
QList<TodoItem> ordered(const QList<TodoItem>& items);
// A leading (or else trailing) "!" stars the entry; none when nothing is left.
std::optional<Parsed> parse(const QString& raw);
// "Nothing on the list", "All done" or "N to do".
QString summary(const QList<TodoItem>& items);

} // namespace TodoLogic
