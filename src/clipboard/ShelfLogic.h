#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// One file or folder on the shelf: its path and when it was put there.
struct ShelfEntry {
    QString path;
    QDateTime added;

    bool operator==(const ShelfEntry&) const = default;
};

// How long an entry stays on the shelf (shelf_retention).
enum class ShelfRetention { Hour, Day, Week, Forever };

namespace ShelfRetentions {

// In picker order.
const QList<ShelfRetention>& allCases();
QString toRaw(ShelfRetention retention);
// Any text that is no raw value reads as day.
ShelfRetention fromRaw(const std::optional<QString>& raw);
// The window in seconds; none for forever.
std::optional<qint64> window(ShelfRetention retention);

} // namespace ShelfRetentions

// Rules of the shelf list; pure, time given by the caller.
namespace ShelfLogic {

// The entries younger than the retention window (an entry exactly as old as the window goes).
QList<ShelfEntry> live(const QList<ShelfEntry>& entries, ShelfRetention retention, const QDateTime& now);
// The list with path appended at now, unless a canonically equal path is already there.
QList<ShelfEntry> adding(const QString& path, const QList<ShelfEntry>& entries, const QDateTime& now);
// "5 min left", "3 h left", "2 d left", rounded up; none for forever.
std::optional<QString> timeLeft(const ShelfEntry& entry, ShelfRetention retention, const QDateTime& now);
// Whether two paths are the same text up to canonical equivalence.
bool samePath(const QString& a, const QString& b);

// shelf_entries: a compact JSON array of {"path":…,"added":…}, members in that order, "added" in
// seconds since 1 January 2001.
QByteArray encode(const QList<ShelfEntry>& entries);
// None unless every element has a text "path" and a number "added".
std::optional<QList<ShelfEntry>> decode(const QByteArray& data);

} // namespace ShelfLogic
