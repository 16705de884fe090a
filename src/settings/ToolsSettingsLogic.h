#pragma once

#include "app/NotchTab.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The rules of the tabs page: which tabs the bar shows (disabled_tabs) and in what order
// (tab_order). Pure: the callers read and write the two texts.
namespace ToolsSettingsLogic {

// The ids of a disabled_tabs text: cut at ",", empty pieces dropped, nothing trimmed, so a piece
// with a blank in it names no tab; ids of no tab are kept.
QSet<QString> disabled(const QString& raw);
// The set sorted by character code and joined with "," (empty text for an empty set).
QString serializeDisabled(const QSet<QString>& ids);
// The disabled_tabs text after switching one tab into (inNotch true) or out of the notch.
QString withTab(const QString& raw, const QString& id, bool inNotch);

// The catalogue's tabs in the user's order; ids of no tab are skipped.
QList<NotchTab> ordered(const QList<NotchTab>& defaultTabs, const QString& orderRaw);
QList<NotchTab> inNotch(const QList<NotchTab>& ordered, const QSet<QString>& disabled);
QList<NotchTab> moreTools(const QList<NotchTab>& ordered, const QSet<QString>& disabled);
QStringList ids(const QList<NotchTab>& tabs);

// The tab_order text after moving rows of "In the notch": offsets count in inNotchIds before
// the move, destination is the drop position in the same list. The enabled ids in their new
// order come first, then moreToolsIds.
QString moveInNotch(QStringList inNotchIds, const QStringList& moreToolsIds, QList<int> offsets, int destination);
// "Move up" / "Move down" as moves: none at the ends or for a row outside the notch list.
struct Move {
    int offset;
    int destination;
};
std::optional<Move> moveUp(std::optional<int> index);
std::optional<Move> moveDown(std::optional<int> index, int inNotchCount);

// "Restore defaults" has something to do unless the order is empty and the disabled text is
// exactly the default one (an explicit default order counts as changed).
bool restoreEnabled(const QString& tabOrder, const QString& disabledRaw);

} // namespace ToolsSettingsLogic
