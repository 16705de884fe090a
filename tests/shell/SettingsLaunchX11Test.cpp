// The --settings launch flag on a real display: the panel opens on the settings page chosen last.
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/GlobalHotKey.h"
#include "platform/Platform.h"
#include "settings/NotchSettingsView.h"
#include "settings/ToolsSettings.h"
#include "shell/AppDelegate.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeGlobalHotKey.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

NotchSettingsView* shownSettings()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* view = qobject_cast<NotchSettingsView*>(w); view && view->isVisible())
            return view;
    return nullptr;
}

} // namespace

TEST(SettingsLaunchX11Test, SettingsFlagOpensThePanelOnTheLastChosenPage)
{
    platform::Platform::install<platform::GlobalHotKey>(std::make_shared<testing::orvinta::FakeGlobalHotKey>());
    platform::Defaults& defaults = platform::Defaults::shared();
    defaults.setBool("onboarding_done", true);
    defaults.setString("settings_page", "tabs");

    AppDelegate delegate({ "orvinta", "--settings" }, defaults,
        [](int ms, QObject* context, std::function<void()> fn) { QTimer::singleShot(ms, context, std::move(fn)); });
    delegate.applicationDidFinishLaunching();

    ASSERT_TRUE(testing::orvinta::waitUntil([] { return LiveActivityCenter::shared().panelOpen(); }, 15000));
    EXPECT_TRUE(LiveActivityCenter::shared().settingsOpen());
    ASSERT_TRUE(testing::orvinta::waitUntil([] { return shownSettings() != nullptr; }, 10000));
    EXPECT_EQ(shownSettings()->shownPage(), SettingsPage::Tabs);
    EXPECT_NE(qobject_cast<ToolsSettings*>(shownSettings()->pageView()), nullptr);
}
