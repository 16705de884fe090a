#pragma once

#include "app/NotchTab.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

// The panel's tab rules, free of widgets: which tabs show, what the tab bar and the shortcuts
// offer, how the selection is corrected and moved, the title and the sizes.
namespace ContentViewLogic {

inline const QString kSettingsID = QStringLiteral("settings");
inline const QString kFeedbackID = QStringLiteral("feedback");
inline const QString kHomeID = QStringLiteral("home");
inline const QString kAskID = QStringLiteral("ask");

// Width the tab bar may use, and the width of one tab button.
constexpr double kTabBarBudget = 608;
constexpr double kTabButtonWidth = 32;

// tabs without those whose id is in the comma list (empty pieces dropped, pieces not trimmed).
QList<NotchTab> enabledTabs(const QList<NotchTab>& tabs, const QString& disabledRaw);
// The enabled tabs without "feedback" (the header's button leads there), then the settings entry.
QList<NotchTab> tabBarEntries(const QList<NotchTab>& enabled);
// Ids reachable by Ctrl+number and Ctrl+] / Ctrl+[ (feedback included, settings not).
QStringList shortcutIDs(const QList<NotchTab>& enabled);
// The selection to keep: selected when enabled, else the first enabled tab, else "home".
QString validSelection(const QString& selected, const QList<NotchTab>& enabled);
// The neighbour of selected in ids, wrapping at the ends; none when selected is not listed.
std::optional<QString> moved(const QString& selected, const QStringList& ids, int step);
// The header title.
QString stripTitle(bool onboardingDone, const QString& selected, bool lyricsExpanded, const QList<NotchTab>& tabs);
// Whether n tab-bar entries overflow the budget and need the scrolling bar.
bool tabBarScrolls(int entries);
// The panel's open size before scaling, and the size the open and close rules work with.
QSizeF openSize(bool settingsOpen);
QSizeF panelSize(bool settingsOpen, double scale);
// The scale the open panel is drawn at on a screen of the given size: the chosen one, or less
// where the page (its outline's flared top corners included) would reach past the screen's sides
// or bottom.
double fittedScale(bool settingsOpen, double chosen, const QSizeF& screen);

} // namespace ContentViewLogic
