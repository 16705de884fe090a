#pragma once

#include <QString>
#include <QStringList>

// A tab of the tab bar: its id (as stored in selected_tab, tab_order and disabled_tabs), title,
// symbol and the tools it shows in display order.
struct NotchTab {
    QString id;
    QString title;
    QString icon;
    QStringList toolIDs;

    bool operator==(const NotchTab&) const = default;
};
