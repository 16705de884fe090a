#include "ContentViewFixture.h"
#include "TabContent.h"

#include "app/AdaptiveSlider.h"
#include "app/PillSlider.h"
#include "app/SliderCard.h"
#include "app/TabCatalog.h"
#include "media/VolumeView.h"
#include "platform/Platform.h"
#include "shell/PanelHeader.h"
#include "shell/PanelTabBar.h"
#include "support/fakes/FakeSystemLevels.h"

#include <QAbstractButton>

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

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
        auto* start = testing::orvinta::tabContent(*view)->findChild<QAbstractButton*>("onboardingFinish");
        ASSERT_NE(start, nullptr);
        clickThroughScene(*view, onScreen(*view, start));
        ASSERT_TRUE(defaults.boolValue("onboarding_done", false));
        QTest::qWait(20);

        // Settings, then the settings' back button puts the tools back.
        PanelTabBar* bar = view->tabBar();
        clickThroughScene(*view,
            view->graphicsView()->mapFromScene(bar->graphicsProxyWidget()->mapToScene(bar->buttonRect("settings").center())));
        ASSERT_TRUE(center.settingsOpen());
        settle();
        auto* done = view->settingsPage()->findChild<QAbstractButton*>("settingsBack");
        ASSERT_NE(done, nullptr);
        clickThroughScene(*view, onScreen(*view, done));
        ASSERT_FALSE(center.settingsOpen());
        settle();

        // The now-playing card's lyrics button swaps the card for the expanded view; the
        // header's back button swaps it back.
        QAbstractButton* lyricsButton = nullptr;
        for (auto* b : testing::orvinta::tabContent(*view)->findChildren<QAbstractButton*>())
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
    EXPECT_TRUE(testing::orvinta::tabContent(*view)->findChildren<QAbstractButton*>().size() > 0);
    shared.setExpanded(false);
}

// In the panel, a wheel turned over the volume slider of a tab that is taller than the content
// area scrolls the area and leaves the system volume alone, in both slider looks.
TEST_F(ContentViewFixture, AWheelOverTheVolumeSliderScrollsTheTab)
{
    auto output = std::make_shared<testing::orvinta::FakeOutputVolume>();
    platform::Platform::install<platform::OutputVolume>(output);
    QList<AnyTool> tools = ToolRegistry::build();
    for (AnyTool& t : tools) {
        if (t.id == "home_tool") {
            t.view = [this](QWidget* parent) {
                auto* column = new QWidget(parent);
                auto* layout = new QVBoxLayout(column);
                layout->addWidget(new VolumeView(themes, column));
                layout->addSpacing(400);
                return column;
            };
        }
    }
    for (AppTheme theme : { AppTheme::Minimal, AppTheme::Glass }) {
        SCOPED_TRACE(AppThemes::toRaw(theme).toStdString());
        themes.setCurrentTheme(theme);
        make(tools);
        showOpen();
        auto* card = testing::orvinta::tabContent(*view)->findChild<VolumeView*>();
        ASSERT_NE(card, nullptr);
        AdaptiveSlider* slider = card->card()->slider();
        QWidget* control = slider->showsPill() ? static_cast<QWidget*>(slider->pillSlider()) : slider->plainSlider();
        auto* area = qobject_cast<QScrollArea*>(testing::orvinta::tabContent(*view)->parentWidget()->parentWidget());
        ASSERT_NE(area, nullptr);
        output->writes.clear();

        const QPoint at = onScreen(*view, control);
        for (int i = 0; i < 3; ++i) {
            QWheelEvent wheel(at, view->graphicsView()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QSpontaneKeyEvent::setSpontaneous(&wheel);
            qApp->notify(view->graphicsView()->viewport(), &wheel);
        }
        QTest::qWait(50);
        EXPECT_TRUE(output->writes.empty());
        EXPECT_GT(area->verticalScrollBar()->value(), 0);
        view.reset();
        center.setPanelOpen(false);
    }
}
