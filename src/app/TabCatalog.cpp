#include "app/TabCatalog.h"

#include "app/AskSupport.h"
#include "app/TabOrderLogic.h"
#include "platform/Defaults.h"

#include <QHash>

namespace TabCatalog {

const QList<NotchTab>& all()
{
    static const QList<NotchTab> tabs = {
        { "home", "Home", "house.fill", { "home_tool" } },
        { "revenue", "Revenue", "dollarsign.circle.fill", { "revenue_tool" } },
        { "ai_usage", "AI Usage", "gauge.with.dots.needle.67percent", { "ai_usage_tool" } },
        { "analytics", "Analytics", "chart.xyaxis.line", { "analytics_tool" } },
        { "scratchpad", "Scratchpad", "square.and.pencil", { "scratchpad_tool" } },
        { "shelf", "Shelf", "tray.full.fill", { "staging_tool" } },
        { "todos", "To-Dos", "checklist", { "todos_tool" } },
        { "calendar", "Calendar", "calendar", { "calendar_tool" } },
        { "reminders", "Reminders", "list.bullet", { "reminders_tool" } },
        { "timers", "Timers", "timer", { "timer_tool" } },
        { "stats", "Stats", "cpu", { "system_monitor_tool" } },
        { "capture", "Capture", "camera.viewfinder", { "screen_tool" } },
        { "screentime", "Screen Time", "hourglass", { "usage_tool" } },
        { "weather", "Weather", "cloud.sun.fill", { "weather_tool" } },
        { "clipboard", "Clipboard", "doc.on.clipboard.fill", { "clipboard_tool" } },
        { "notes", "Notes", "note.text", { "notes_tool" } },
        { "files", "Files", "photo.fill", { "image_tool" } },
        { "links", "Links", "safari.fill", { "web_tool" } },
        { "stocks", "Stocks", "chart.line.uptrend.xyaxis", { "stocks_tool" } },
        { "shortcuts", "Shortcuts", "square.2.layers.3d", { "shortcuts_tool" } },
        { "prompter", "Teleprompter", "text.alignleft", { "prompter_tool" } },
        { "mirror", "Mirror", "person.crop.square", { "mirror_tool" } },
        { "ask", "Ask Tova", "bubble.left.and.text.bubble.right.fill", { "ask_tool" } },
        { "feedback", "Feedback", "exclamationmark.bubble", { "feedback_tool" } },
        { "emoji", "Emoji", "face.smiling.fill", { "emoji_tool" } },
        { "sounds", "Sounds", "speaker.wave.2.fill", { "sound_tool" } },
        { "message", "Message", "bell.badge.fill", { "message_tool", "notification_tool" } },
        { "claude", "Claude", "sparkles", { "coding_tracker_tool" } },
        { "units", "Units", "arrow.left.arrow.right", { "converter_tool" } },
    };
    return tabs;
}

QString defaultDisabledRaw()
{
    return "capture,claude,files,links,message,scratchpad,screentime,sounds";
}

namespace {

QList<NotchTab> withAsk(bool ask)
{
    QList<NotchTab> out;
    for (const NotchTab& tab : all())
        if (tab.id != "ask" || ask)
            out << tab;
    return out;
}

} // namespace

QList<NotchTab> defaultTabs()
{
    // What the last check of the model server found; a new one starts in the background.
    return withAsk(AskSupport::isSupportedSystem());
}

QList<NotchTab> tabs(const platform::Defaults& defaults)
{
    // The assistant's tab is not taken from under the user: on it, a slow or failed check of the
    // model server is said in the tab, and the tab stays for the server to come back.
    const bool onAsk = defaults.stringValue("selected_tab", QString()) == QLatin1String("ask");
    const QList<NotchTab> base = withAsk(AskSupport::isSupportedSystem() || onAsk);
    QHash<QString, NotchTab> byId;
    QStringList ids;
    for (const NotchTab& tab : base) {
        byId.insert(tab.id, tab);
        ids << tab.id;
    }
    QList<NotchTab> out;
    for (const QString& id : TabOrderLogic::ordered(ids, defaults.stringValue("tab_order", QString())))
        out << byId.value(id);
    return out;
}

QList<NotchTab> tabs()
{
    return tabs(platform::Defaults::shared());
}

} // namespace TabCatalog
