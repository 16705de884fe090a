/*
 * Describes the timers tool by an id, a title and a factory that builds a fresh view on the shared
 * store.
 */
#include "productivity/TimerTool.h"

#include "platform/Defaults.h"
#include "productivity/TimersStore.h"
#include "productivity/TimersView.h"

namespace TimerTool {

AnyTool make()
{
    return { QStringLiteral("timer_tool"), QStringLiteral("Timers"),
        [](QWidget* parent) -> QWidget* { return new TimersView(TimersStore::shared(), platform::Defaults::shared(), parent); } };
}

} // namespace TimerTool
