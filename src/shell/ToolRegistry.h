#pragma once

#include "app/NotchTab.h"
#include "app/Tool.h"

#include <QList>

namespace ToolRegistry {

// Every tool the panel can show, in the fixed registry order (33 entries, unique ids).
QList<AnyTool> build();
// The tools the tab with id selected names, in the tab's order: the first catalogue tab with that
// id (disabled ones included), each tool id looked up in tools; unknown ids are skipped.
QList<AnyTool> toolsForTab(const QList<AnyTool>& tools, const QList<NotchTab>& tabs, const QString& selected);

// The wide now-playing card the home tab shows while the lyrics view is expanded.
QWidget* nowPlayingExpandedView(QWidget* parent);

} // namespace ToolRegistry
