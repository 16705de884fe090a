#include "shell/ToolRegistry.h"

#include "ai_usage/AskTool.h"
#include "calendar/CalendarView.h"
#include "calendar/HomeView.h"
#include "calendar/RemindersView.h"
#include "clipboard/ClipboardTool.h"
#include "launchers/PrompterTool.h"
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
#include "shell/PlaceholderToolView.h"
#include "widgets/ConverterTool.h"

namespace {

std::function<QWidget*(QWidget*)> placeholder(const QString& name)
{
    return [name](QWidget* parent) { return new PlaceholderToolView(name, parent); };
}

} // namespace

namespace ToolRegistry {

QList<AnyTool> build()
{
    return {
        AudioTool::tool(),
        AmbientSoundTool::make(),
        { "web_tool", "Links", placeholder("Links") },
        VolumeTool::make(),
        BrightnessTool::make(),
        { "screen_tool", "Screen Utilities", placeholder("Screen Utilities") },
        TimerTool::make(),
        ExtendedNotesTool::make(),
        { "coding_tracker_tool", "Claude", placeholder("Claude") },
        { "revenue_tool", "Sales", placeholder("Sales") },
        { "analytics_tool", "Analytics", placeholder("Analytics") },
        HomeTool::make(),
        ScratchpadTool::make(),
        MessageTool::make(),
        { "usage_tool", "Screen Time", placeholder("Screen Time") },
        CalendarTool::make(),
        RemindersTool::make(),
        { "ai_usage_tool", "AI Usage", placeholder("AI Usage") },
        { "emoji_tool", "Emoji Picker", placeholder("Emoji Picker") },
        ConverterTool::make(),
        { "staging_tool", "Shelf", placeholder("Shelf") },
        { "image_tool", "Image Converter", placeholder("Image Converter") },
        NotificationTool::make(),
        { "weather_tool", "Weather", placeholder("Weather") },
        { "system_monitor_tool", "System Monitor", placeholder("System Monitor") },
        ClipboardTool::make(),
        { "shortcuts_tool", "Shortcuts", placeholder("Shortcuts") },
        TodosTool::make(),
        { "stocks_tool", "Stocks", placeholder("Stocks") },
        PrompterTool::make(),
        { "mirror_tool", "Mirror", placeholder("Mirror") },
        AskTool::make(),
        { "feedback_tool", "Feedback", placeholder("Feedback") },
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
