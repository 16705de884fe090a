#pragma once

#include "clipboard/ClipItem.h"
#include "platform/Workspace.h"

#include <QDateTime>
#include <QList>
#include <QString>

// What the clipboard tab shows: the filtered list, card titles, the tooltip's detail line, the
// empty-list text and the applications of the options menu.
namespace ClipTabLogic {

constexpr int maxCards = 60;

// An entry of the "Don't record copies from:" menu.
struct AppChoice {
    QString id;
    QString name;

    bool operator==(const AppChoice&) const = default;
};

// Pinned clips first, those the filter (raw clip_filter; unknown reads as all) admits, matching
// the query (trimmed of spaces and tabs, any case) in text, a path, source or kind word.
QList<ClipItem> filtered(const QList<ClipItem>& items, const QString& filterRaw, const QString& query);
QString title(const ClipItem& item);
// The start of the title, enough for what a card shows of it: at most maxChars (never half a
// character), and whether the title goes on after them. Costs the part taken, not the clip.
struct TitleStart {
    QString text;
    bool cut = false;

    bool operator==(const TitleStart&) const = default;
};
TitleStart titleStart(const ClipItem& item, qsizetype maxChars);
// Source · when · words / size / characters.
QString subtitle(const ClipItem& item, const QDateTime& now, const QString& locale);
// "Everything you copy shows up here." or the no-match text with the query as typed.
QString emptyText(bool historyEmpty, const QString& query);
// Running applications (not this program, first of each id) and the excluded ids not running,
// sorted by name in the locale's order ignoring case.
QList<AppChoice> runningApps(const QList<platform::RunningApp>& running, const QString& ownId,
    const QString& ignoredRaw, const QString& locale);

} // namespace ClipTabLogic
