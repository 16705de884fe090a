#include "app/UiFont.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/GlobalHotKey.h"
#include "platform/NotificationHub.h"
#include "platform/Platform.h"
#include "settings/WelcomeWindowController.h"
#include "shell/AppDelegate.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeGlobalHotKey.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

namespace {

// Delayed steps are collected in order and run by the test.
struct Scheduled {
    int ms;
    QPointer<QObject> context;
    std::function<void()> fn;
};

class AppDelegateTest : public ::testing::Test {
protected:
    AppDelegateTest()
        : defaults(testing::orvinta::homeDir() + "/delegate-settings.json")
    {
        platform::Platform::install<platform::GlobalHotKey>(std::make_shared<testing::orvinta::FakeGlobalHotKey>());
    }

    std::unique_ptr<AppDelegate> launch(const QStringList& args)
    {
        auto delegate = std::make_unique<AppDelegate>(QStringList { "orvinta" } + args, defaults,
            [this](int ms, QObject* context, std::function<void()> fn) { steps.push_back({ ms, context, std::move(fn) }); });
        delegate->applicationDidFinishLaunching();
        // The status item is made once the pill has painted.
        EXPECT_TRUE(testing::orvinta::waitUntil([&] { return delegate->statusItem() != nullptr; }));
        return delegate;
    }

    void runSteps()
    {
        for (auto& s : steps) {
            if (s.context)
                s.fn();
        }
    }

    std::vector<int> delays() const
    {
        std::vector<int> d;
        for (const auto& s : steps)
            d.push_back(s.ms);
        return d;
    }

    platform::Defaults defaults;
    std::vector<Scheduled> steps;
};

TEST_F(AppDelegateTest, SchedulesTheLaunchStepsTheArgumentsAndSettingAskFor)
{
    const struct {
        QStringList args;
        std::optional<bool> onboardingDone;
        std::vector<int> delays;
    } cases[] = {
        { {}, std::nullopt, { 1200 } },
        { {}, true, {} },
        { {}, false, { 1200 } },
        { { "--settings" }, true, { 800 } },
        { { "--welcome" }, true, { 1200 } },
        { { "--welcome", "--settings" }, false, { 800, 1200, 1200 } },
        // Only an exact argument counts.
        { { "--Settings", "--settings=1", "-settings", "--welcome " }, true, {} },
        { { "x", "--settings", "y" }, true, { 800 } },
    };
    for (const auto& c : cases) {
        defaults.remove("onboarding_done");
        if (c.onboardingDone)
            defaults.setBool("onboarding_done", *c.onboardingDone);
        steps.clear();
        auto delegate = launch(c.args);
        EXPECT_EQ(delays(), c.delays) << c.args.join(' ').toStdString();
    }
}

// A later launch's arguments act as they would have at launch; nothing else is run again.
TEST_F(AppDelegateTest, ArgumentsOfALaterLaunchScheduleTheirSteps)
{
    const struct {
        QStringList args;
        std::vector<int> delays;
    } cases[] = {
        { {}, {} },
        { { "--settings" }, { 800 } },
        { { "--welcome" }, { 1200 } },
        { { "--welcome", "--settings" }, { 800, 1200 } },
        { { "--Settings", "--welcome=1" }, {} },
    };
    defaults.setBool("onboarding_done", true);
    auto delegate = launch({});
    for (const auto& c : cases) {
        steps.clear();
        delegate->launchedAgain(c.args);
        EXPECT_EQ(delays(), c.delays) << c.args.join(' ').toStdString();
    }

    steps.clear();
    delegate->launchedAgain({ "--settings" });
    runSteps();
    EXPECT_TRUE(LiveActivityCenter::shared().settingsOpen());
    EXPECT_TRUE(testing::orvinta::waitUntil([] { return LiveActivityCenter::shared().panelOpen(); }));
}

// Launching the running program again without flags is answered by its panel.
TEST_F(AppDelegateTest, APlainLaterLaunchOpensThePanel)
{
    defaults.setBool("onboarding_done", true);
    auto delegate = launch({});
    ASSERT_FALSE(LiveActivityCenter::shared().panelOpen());
    delegate->launchedAgain({});
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(testing::orvinta::waitUntil([] { return LiveActivityCenter::shared().panelOpen(); }));
    EXPECT_TRUE(delegate->overlayManager()->isForcedOpen());
}

TEST_F(AppDelegateTest, OnboardingDoneOfTheWrongTypeCountsAsNotDone)
{
    defaults.setString("onboarding_done", "true");
    auto delegate = launch({});
    EXPECT_EQ(delays(), std::vector<int> { 1200 });
}

TEST_F(AppDelegateTest, FirstRunPinsThePanelOpen)
{
    auto delegate = launch({});
    auto* overlay = delegate->overlayManager();
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(LiveActivityCenter::shared().panelOpen());
    runSteps();
    EXPECT_TRUE(LiveActivityCenter::shared().pinned());
    EXPECT_TRUE(overlay->isForcedOpen());
    EXPECT_TRUE(overlay->isOverlayVisible());
    EXPECT_TRUE(testing::orvinta::waitUntil([] { return LiveActivityCenter::shared().panelOpen(); }));
}

TEST_F(AppDelegateTest, FirstRunStillPinsWhenTheDelegateIsGone)
{
    launch({}).reset();
    runSteps();
    EXPECT_TRUE(LiveActivityCenter::shared().pinned());
    EXPECT_FALSE(LiveActivityCenter::shared().panelOpen());
}

TEST_F(AppDelegateTest, SettingsArgumentOpensThePanelOnTheSettings)
{
    defaults.setBool("onboarding_done", true);
    auto delegate = launch({ "--settings" });
    int openRequests = 0;
    QObject context;
    platform::NotificationHub::shared().observe("OrvintaOpenPanel", &context, [&] { ++openRequests; });
    runSteps();
    EXPECT_EQ(openRequests, 1);
    EXPECT_TRUE(LiveActivityCenter::shared().settingsOpen());
    EXPECT_TRUE(testing::orvinta::waitUntil([] { return LiveActivityCenter::shared().panelOpen(); }));
}

// The first run's panel comes first, then the welcome tour. The screen here (800 × 600) has no
// room for the tour below the open panel, so the panel gives way to it rather than cover it.
TEST_F(AppDelegateTest, WelcomeAndFirstRunRunOnRealTimersPanelFirst)
{
    bool panelOpened = false;
    bool panelOpenedFirst = false;
    QObject context;
    QObject::connect(&LiveActivityCenter::shared(), &LiveActivityCenter::panelOpenChanged, &context, [&](bool open) {
        if (!open || panelOpened)
            return;
        panelOpened = true;
        auto* w = WelcomeWindowController::window();
        panelOpenedFirst = !(w && w->isVisible());
    });
    QElapsedTimer clock;
    clock.start();
    AppDelegate delegate({ "orvinta", "--welcome" }, defaults);
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(testing::orvinta::waitUntil(
        [&] {
            auto* w = WelcomeWindowController::window();
            return w && w->isVisible();
        },
        4000));
    EXPECT_GE(clock.elapsed(), 1200);
    EXPECT_TRUE(panelOpenedFirst);
    EXPECT_TRUE(testing::orvinta::waitUntil([] { return !LiveActivityCenter::shared().panelOpen(); })) << "the panel covers the tour";
    EXPECT_FALSE(WelcomeWindowController::window()->windowTitle().isEmpty());
}

// A resting pill draws no text, so the typeface is not looked for at launch (that reads the
// whole font configuration); the first window with text, here the About box from the status
// menu, comes in it all the same.
TEST_F(AppDelegateTest, TheTypefaceWaitsForTheFirstText)
{
    if (!QFontDatabase::hasFamily(UiFont::kFamily))
        GTEST_SKIP() << "the UI typeface is not installed";
    const QFont before = QApplication::font();
    QApplication::setFont(QFont("DejaVu Sans", 9));
    defaults.setBool("onboarding_done", true);
    auto delegate = launch({});
    EXPECT_EQ(QApplication::font().family(), "DejaVu Sans");

    QAction* about = delegate->statusMenu()->actions().value(5);
    ASSERT_NE(about, nullptr);
    about->trigger();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(testing::orvinta::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                box = b;
        return box != nullptr;
    }));
    EXPECT_EQ(QFontInfo(box->font()).family(), UiFont::kFamily);
    EXPECT_EQ(box->font().pixelSize(), 13);
    box->close();
    QApplication::setFont(before);
}

TEST_F(AppDelegateTest, StatusMenuHasTheHeadingAndEightItems)
{
    defaults.setBool("onboarding_done", true);
    auto delegate = launch({});
    ASSERT_NE(delegate->statusItem(), nullptr);
    EXPECT_FALSE(delegate->statusItem()->icon().isNull());
    EXPECT_EQ(delegate->statusItem()->toolTip(), "Orvinta");
    EXPECT_EQ(delegate->statusItem()->contextMenu(), delegate->statusMenu());

    const auto actions = delegate->statusMenu()->actions();
    ASSERT_EQ(actions.size(), 8);
    const QStringList titles { "Orvinta", "", "Settings…", "Welcome Tour…", "Check for Updates…", "About Orvinta", "",
        "Quit Orvinta" };
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(actions[i]->text(), titles[i]) << i;
        EXPECT_EQ(actions[i]->isSeparator(), i == 1 || i == 6) << i;
    }
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_EQ(actions[2]->shortcut(), QKeySequence("Ctrl+,"));
    EXPECT_EQ(actions[7]->shortcut(), QKeySequence("Ctrl+Q"));
    for (int i : { 3, 4, 5 })
        EXPECT_TRUE(actions[i]->shortcut().isEmpty()) << i;
}

TEST_F(AppDelegateTest, MenuItemsRunTheirActions)
{
    defaults.setBool("onboarding_done", true);
    auto delegate = launch({});
    const auto actions = delegate->statusMenu()->actions();

    // The heading does nothing.
    actions[0]->trigger();
    EXPECT_FALSE(LiveActivityCenter::shared().panelOpen());

    actions[3]->trigger();
    ASSERT_NE(WelcomeWindowController::window(), nullptr);
    EXPECT_TRUE(WelcomeWindowController::window()->isVisible());

    actions[4]->trigger();
    EXPECT_FALSE(LiveActivityCenter::shared().panelOpen());

    actions[2]->trigger();
    EXPECT_TRUE(LiveActivityCenter::shared().settingsOpen());
    EXPECT_TRUE(testing::orvinta::waitUntil([] { return LiveActivityCenter::shared().panelOpen(); }));
}

TEST_F(AppDelegateTest, KeyEquivalentsWorkInTheOpenMenu)
{
    defaults.setBool("onboarding_done", true);
    auto delegate = launch({});
    QMenu* menu = delegate->statusMenu();
    menu->popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::keyClick(menu, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(testing::orvinta::waitUntil([] { return LiveActivityCenter::shared().settingsOpen(); }, 2000));

    EXPECT_FALSE(menu->isVisible());

    // Quitting only asks the running application to end, so the test watches the item run.
    QSignalSpy quit(menu->actions()[7], &QAction::triggered);
    menu->popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::keyClick(menu, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quit.count(), 1);
}

TEST_F(AppDelegateTest, AboutShowsTheInformationalAlert)
{
    defaults.setBool("onboarding_done", true);
    auto delegate = launch({});
    delegate->statusMenu()->actions()[5]->trigger();
    // Up once the menu's action has returned, and not modal: it asks nothing the panel must wait for.
    QPointer<QMessageBox> box;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<QMessageBox*>(w); shown && shown->isVisible())
            box = shown;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(box->text(), "Orvinta");
    EXPECT_EQ(box->informativeText(),
        "A Linux notch-area overlay utility.\nHover near the top center of your screen to reveal the dashboard.");
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    QStringList buttons;
    for (auto* b : box->buttons())
        buttons << b->text().remove('&');
    EXPECT_EQ(buttons, QStringList { "OK" });
    box->buttons().first()->click();
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return !box; }));
}

} // namespace
