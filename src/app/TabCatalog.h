#pragma once

#include "app/NotchTab.h"

#include <QList>

namespace platform {
class Defaults;
}

// The fixed list of tabs, their default order and default disabled set.
namespace TabCatalog {

// Every tab in catalogue order.
const QList<NotchTab>& all();
// The ids disabled by default, sorted and joined by ",".
QString defaultDisabledRaw();
// all() without "ask" where the on-device assistant is unsupported.
QList<NotchTab> defaultTabs();
// defaultTabs() in the user's order (tab_order); disabled tabs are still included. "ask" stays
// while it is the selected tab (selected_tab), whatever the model server's last check found.
QList<NotchTab> tabs(const platform::Defaults& defaults);
QList<NotchTab> tabs();

} // namespace TabCatalog
