#pragma once

#include "app/ThemeManager.h"
#include "media/LyricsService.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "shell/ContentView.h"
#include "shell/ToolRegistry.h"
#include "support/TestEnvironment.h"

#include <QGraphicsView>
#include <gtest/gtest.h>
#include <memory>

// A panel root view over its own settings, shared state, theme and lyrics flag.
class ContentViewFixture : public ::testing::Test {
protected:
    ContentViewFixture()
        : defaults(testing::orvinta::homeDir() + "/panel-settings.json")
        , themes(defaults)
    {
        defaults.setBool("onboarding_done", true);
    }

    ContentView& make(QList<AnyTool> tools = ToolRegistry::build())
    {
        view = std::make_unique<ContentView>(center, themes, defaults, lyrics, std::move(tools));
        return *view;
    }

    // Shows the view as its own window and opens the panel until the growth has settled.
    void showOpen()
    {
        if (!view)
            make();
        view->show();
        center.setPanelOpen(true);
        settle();
    }

    void settle()
    {
        const QSizeF open = center.settingsOpen() ? QSizeF(760, 520) : QSizeF(640, 284);
        ASSERT_TRUE(testing::orvinta::waitUntil([&] { return view->isShown() && view->drawnSize() == open; }, 8000));
        // The content fades in after the surface has begun to grow.
        testing::orvinta::waitUntil([] { return false; }, 450);
    }

    QString selected() const { return defaults.stringValue("selected_tab", "home"); }

    platform::Defaults defaults;
    LiveActivityCenter center;
    ThemeManager themes;
    LyricsService lyrics;
    std::unique_ptr<ContentView> view;
};
