#include "ContentViewFixture.h"

#include "app/TabCatalog.h"
#include "shell/PanelHeader.h"
#include "shell/PanelTabBar.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>

using testing::orvinta::waitUntil;

namespace {

// A click as the user makes it: pressed and released on the panel's view, delivered through
// the scene and the proxy to the widget under the pointer.
void clickThroughScene(ContentView& view, const QPoint& at)
{
    QTest::mouseClick(view.graphicsView()->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

// Buttons whose click takes down the very page they sit on. The click is still on its way out
// of that page when the swap happens; it must find every widget alive. Each round goes through
// all of them, a few times over, and lets the event loop run in between.
TEST_F(ContentViewFixture, ButtonsThatSwapThePanelContentSurviveTheirOwnClick)
{
    LyricsService& shared = LyricsService::shared();
    shared.setExpanded(false);
    defaults.setString("selected_tab", "home");
    // A short tab bar, so the settings entry sits in the fixed row rather than the scrolling one.
    QStringList hidden;
    for (const NotchTab& tab : TabCatalog::all())
        if (tab.id != "home")
            hidden << tab.id;
    defaults.setString("disabled_tabs", hidden.join(','));
    make(homeShowing("audio_tool"), &shared);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        defaults.setBool("onboarding_done", false);
        center.setPanelOpen(false);
        if (round == 0)
            view->show();
        center.setPanelOpen(true);
        settle();

        // First run: "Get Started" replaces the page with the home tab's tools.
        auto* start = view->tabContent()->findChild<QPushButton*>("onboardingFinish");
        ASSERT_NE(start, nullptr);
        clickThroughScene(*view, onScreen(*view, start));
        ASSERT_TRUE(defaults.boolValue("onboarding_done", false));
        QTest::qWait(20);

        // Settings, then "Done" on the settings page puts the tools back.
        PanelTabBar* bar = view->tabBar();
        clickThroughScene(*view,
            view->graphicsView()->mapFromScene(bar->graphicsProxyWidget()->mapToScene(bar->buttonRect("settings").center())));
        ASSERT_TRUE(center.settingsOpen());
        settle();
        auto* done = view->settingsPage()->findChild<QPushButton*>("settingsDone");
        ASSERT_NE(done, nullptr);
        clickThroughScene(*view, onScreen(*view, done));
        ASSERT_FALSE(center.settingsOpen());
        settle();

        // The now-playing card's lyrics button swaps the card for the expanded view; the
        // header's back button swaps it back.
        QAbstractButton* lyricsButton = nullptr;
        for (auto* b : view->tabContent()->findChildren<QAbstractButton*>())
            if (b->accessibleName() == "Show lyrics")
                lyricsButton = b;
        ASSERT_NE(lyricsButton, nullptr);
        clickThroughScene(*view, onScreen(*view, lyricsButton));
        ASSERT_TRUE(shared.expanded());
        QTest::qWait(20);
        clickThroughScene(*view, onScreen(*view, view->header()->backButton()));
        ASSERT_FALSE(shared.expanded());
        QTest::qWait(20);
    }
    EXPECT_TRUE(view->tabContent()->findChildren<QAbstractButton*>().size() > 0);
    shared.setExpanded(false);
}
