#include "shell/PlaceholderToolView.h"
#include "shell/ToolRegistry.h"

#include <QSet>
#include <gtest/gtest.h>
#include <memory>

TEST(ToolRegistryTest, AllToolsInRegistryOrder)
{
    const QList<QPair<QString, QString>> expected {
        { "audio_tool", "Audio Controls" }, { "sound_tool", "Sounds" }, { "web_tool", "Links" },
        { "volume_tool", "Volume" }, { "brightness_tool", "Brightness" }, { "screen_tool", "Screen Utilities" },
        { "timer_tool", "Timers" }, { "notes_tool", "Notes" }, { "coding_tracker_tool", "Claude" },
        { "revenue_tool", "Sales" }, { "analytics_tool", "Analytics" }, { "home_tool", "Home" },
        { "scratchpad_tool", "Scratchpad" }, { "message_tool", "Message" }, { "usage_tool", "Screen Time" },
        { "calendar_tool", "Calendar" }, { "reminders_tool", "Reminders" }, { "ai_usage_tool", "AI Usage" },
        { "emoji_tool", "Emoji Picker" }, { "converter_tool", "Unit Converter" }, { "staging_tool", "Shelf" },
        { "image_tool", "Image Converter" }, { "notification_tool", "Notification" }, { "weather_tool", "Weather" },
        { "system_monitor_tool", "System Monitor" }, { "clipboard_tool", "Clipboard Manager" },
        { "shortcuts_tool", "Shortcuts" }, { "todos_tool", "To-Dos" }, { "stocks_tool", "Stocks" },
        { "prompter_tool", "Teleprompter" }, { "mirror_tool", "Mirror" }, { "ask_tool", "Ask Tova" },
        { "feedback_tool", "Feedback" },
    };
    const QList<AnyTool> tools = ToolRegistry::build();
    ASSERT_EQ(tools.size(), 33);
    QSet<QString> seen;
    for (int i = 0; i < tools.size(); ++i) {
        EXPECT_EQ(tools[i].id, expected[i].first) << i;
        EXPECT_EQ(tools[i].name, expected[i].second) << i;
        EXPECT_TRUE(bool(tools[i].view)) << i;
        seen.insert(tools[i].id);
    }
    EXPECT_EQ(seen.size(), 33);
}

TEST(ToolRegistryTest, EveryViewIsAFreshWidget)
{
    QWidget parent;
    for (const AnyTool& tool : ToolRegistry::build()) {
        QWidget* a = tool.view(&parent);
        QWidget* b = tool.view(&parent);
        ASSERT_NE(a, nullptr) << tool.id.toStdString();
        EXPECT_NE(a, b);
        EXPECT_EQ(a->parent(), &parent);
        // Tools not built yet say which tool they stand for.
        if (auto* placeholder = qobject_cast<PlaceholderToolView*>(a)) {
            EXPECT_EQ(placeholder->name(), tool.name);
        }
    }
}

TEST(ToolRegistryTest, ToolsOfATabFollowTheTabsOrder)
{
    const QList<AnyTool> tools = ToolRegistry::build();
    const QList<NotchTab> tabs {
        { "controls", "Controls", "cpu", { "brightness_tool", "no_such_tool", "volume_tool" } },
        { "message", "Message", "bell.badge.fill", { "message_tool", "notification_tool" } },
        { "twice", "Twice", "cpu", { "notes_tool", "notes_tool" } },
        { "empty", "Empty", "cpu", { "nothing" } },
        { "controls", "Shadowed", "cpu", { "audio_tool" } },
    };
    auto idsFor = [&](const QString& selected) {
        QStringList out;
        for (const AnyTool& t : ToolRegistry::toolsForTab(tools, tabs, selected))
            out << t.id;
        return out;
    };
    EXPECT_EQ(idsFor("controls"), (QStringList { "brightness_tool", "volume_tool" }));
    EXPECT_EQ(idsFor("message"), (QStringList { "message_tool", "notification_tool" }));
    EXPECT_EQ(idsFor("twice"), (QStringList { "notes_tool", "notes_tool" }));
    EXPECT_EQ(idsFor("empty"), QStringList());
    EXPECT_EQ(idsFor("nosuch"), QStringList());
}
