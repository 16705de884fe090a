#include "shell/ToolRegistry.h"

#include "ai_usage/AIUsageTool.h"
#include "ai_usage/AskTool.h"
#include "ai_usage/CodingSessionTrackerTool.h"
#include "business/AnalyticsTool.h"
#include "business/RevenueTool.h"
#include "calendar/CalendarView.h"
#include "calendar/HomeView.h"
#include "calendar/RemindersView.h"
#include "capture/MirrorTool.h"
#include "capture/ScreenTool.h"
#include "clipboard/ClipboardTool.h"
#include "clipboard/FileStagingTool.h"
#include "clipboard/ImageTool.h"
#include "launchers/EmojiTool.h"
#include "launchers/LinksTool.h"
#include "launchers/PrompterTool.h"
#include "launchers/ShortcutsTool.h"
#include "media/AmbientSoundTool.h"
#include "media/AudioView.h"
#include "media/BrightnessTool.h"
#include "media/NowPlayingExpandedView.h"
#include "media/VolumeTool.h"
#include "panel/MessageTool.h"
#include "panel/NotificationTool.h"
#include "panel/ScratchpadTool.h"
#include "productivity/ExtendedNotesTool.h"
#include "productivity/TimerTool.h"
#include "productivity/TodosTool.h"
#include "settings/FeedbackTool.h"
#include "widgets/ConverterTool.h"
#include "widgets/StocksTool.h"
#include "widgets/SystemMonitorTool.h"
#include "widgets/UsageTool.h"
#include "widgets/WeatherTool.h"

namespace ToolRegistry {

QList<AnyTool> build()
{
    return {
        AudioTool::tool(),
        AmbientSoundTool::make(),
        LinksTool::make(),
        VolumeTool::make(),
        BrightnessTool::make(),
        ScreenTool::make(),
        TimerTool::make(),
        ExtendedNotesTool::make(),
        CodingSessionTrackerTool::make(),
        RevenueTool::make(),
        AnalyticsTool::make(),
        HomeTool::make(),
        ScratchpadTool::make(),
        MessageTool::make(),
        UsageTool::make(),
        CalendarTool::make(),
        RemindersTool::make(),
        AIUsageTool::make(),
        EmojiTool::make(),
        ConverterTool::make(),
        FileStagingTool::make(),
        ImageTool::make(),
        NotificationTool::make(),
        WeatherTool::make(),
        SystemMonitorTool::make(),
        ClipboardTool::make(),
        ShortcutsTool::make(),
        TodosTool::make(),
        StocksTool::make(),
        PrompterTool::make(),
        MirrorTool::make(),
        AskTool::make(),
        FeedbackTool::make(),
    };
}

QList<AnyTool> toolsForTab(const QList<AnyTool>& tools, const QList<NotchTab>& tabs, const QString& selected)
{
    QList<AnyTool> out;
    const auto tab = std::find_if(tabs.begin(), tabs.end(), [&](const NotchTab& t) { return t.id == selected; });
    if (tab == tabs.end())
        return out;
    for (const QString& id : tab->toolIDs) {
        const auto tool = std::find_if(tools.begin(), tools.end(), [&](const AnyTool& t) { return t.id == id; });
        if (tool != tools.end())
            out << *tool;
    }
    return out;
}

QWidget* nowPlayingExpandedView(QWidget* parent)
{
    return new NowPlayingExpandedView(parent);
}

} // namespace ToolRegistry
