/*
 * Plain functions over tab lists and sizes, with nothing stored between calls. A raw comma list of
 * disabled ids filters the full tab list, and the filtered list is what the tab bar, the shortcuts
 * and the check of the selection are meant to take. The size functions share one pair of page
 * sizes, so the scaled panel and the fit to a screen start from the same numbers.
 */
#include "shell/ContentViewLogic.h"

#include <QSet>
#include <algorithm>

namespace ContentViewLogic {

QList<NotchTab> enabledTabs(const QList<NotchTab>& tabs, const QString& disabledRaw)
{
    const QStringList pieces = disabledRaw.split(',', Qt::SkipEmptyParts);
    const QSet<QString> disabled(pieces.begin(), pieces.end());
    QList<NotchTab> out;
    for (const NotchTab& t : tabs)
        if (!disabled.contains(t.id))
            out << t;
    return out;
}

QList<NotchTab> tabBarEntries(const QList<NotchTab>& enabled)
{
    QList<NotchTab> out;
    for (const NotchTab& t : enabled)
        if (t.id != kFeedbackID)
            out << t;
    out << NotchTab { kSettingsID, "Settings", "gearshape", {} };
    return out;
}

QStringList shortcutIDs(const QList<NotchTab>& enabled)
{
    QStringList out;
    for (const NotchTab& t : enabled)
        out << t.id;
    return out;
}

QString validSelection(const QString& selected, const QList<NotchTab>& enabled)
{
    for (const NotchTab& t : enabled)
        if (t.id == selected)
            return selected;
    return enabled.isEmpty() ? kHomeID : enabled.first().id;
}

std::optional<QString> moved(const QString& selected, const QStringList& ids, int step)
{
    const qsizetype i = ids.indexOf(selected);
    if (i < 0)
        return std::nullopt;
    const qsizetype n = ids.size();
    // % keeps the sign of its left side, so a step back needs the second wrap: with three ids, i =
    // 0 and step = -1, -1 % 3 is -1, plus 3 is 2, the last id.
    return ids.at(((i + step) % n + n) % n);
}

QString stripTitle(bool onboardingDone, const QString& selected, bool lyricsExpanded, const QList<NotchTab>& tabs)
{
    if (!onboardingDone)
        return "Orvinta";
    if (selected == kHomeID)
        return lyricsExpanded ? "Now Playing" : "Orvinta";
    for (const NotchTab& t : tabs)
        if (t.id == selected)
            return t.title;
    return {};
}

bool tabBarScrolls(int entries)
{
    // 19 entries get 608 / 19 = 32 each and still fit; 20 get 30.4 and scroll.
    return entries > 0 && kTabBarBudget / entries < kTabButtonWidth;
}

QSizeF openSize(bool settingsOpen)
{
    return settingsOpen ? QSizeF(760, 520) : QSizeF(640, 284);
}

QSizeF panelSize(bool settingsOpen, double scale)
{
    return openSize(settingsOpen) * scale;
}

double fittedScale(bool settingsOpen, double chosen, const QSizeF& screen)
{
    // The outline flares 6 points out on each side at the top, and its border is drawn a point
    // beyond that.
    constexpr double kFlares = 12 + 2;
    constexpr double kBorder = 2;
    const QSizeF page = openSize(settingsOpen);
    // The tighter side decides: with the settings open, a 1161 x 1044 screen allows 1161 / 774 =
    // 1.5 and 1044 / 522 = 2, so a chosen 2 becomes 1.5.
    const double fits = std::min(screen.width() / (page.width() + kFlares), screen.height() / (page.height() + kBorder));
    // No screen to fit (none measured yet): the chosen scale.
    if (!(fits > 0))
        return chosen;
    return std::min(chosen, fits);
}

} // namespace ContentViewLogic
