#include "widgets/SystemMonitorTool.h"

#include "widgets/SystemMonitorView.h"
#include "widgets/SystemStatsViewModel.h"

namespace SystemMonitorTool {

AnyTool make()
{
    // Each card has a model of its own, made with it.
    return { QStringLiteral("system_monitor_tool"), QStringLiteral("System Monitor"), [](QWidget* parent) -> QWidget* {
                return new SystemMonitorView(std::make_unique<SystemStatsViewModel>(), parent);
            } };
}

} // namespace SystemMonitorTool
