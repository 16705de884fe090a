#pragma once

#include "app/ThemeManager.h"
#include "media/LyricsService.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "shell/ContentView.h"
#include "shell/ToolRegistry.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

// A panel root view over its own settings, shared state, theme and lyrics flag.
class ContentViewFixture : public ::testing::Test {
protected:
    ContentViewFixture()
        : defaults(testing::orvinta::homeDir() + "/panel-settings.json")
        , themes(defaults)
    {
        defaults.setBool("onboarding_done", true);
        // Tools that fetch when shown talk to a closed port on this machine, never the web.
        platform::Defaults::shared().setString("stocks_base_url", "http://127.0.0.1:9");
        platform::Defaults::shared().setString("weather_base_url", "http://127.0.0.1:9");
        platform::Defaults::shared().setString("geocode_base_url", "");
        // A fresh model price list, so the AI usage tab's Codex scan downloads none.
        QFile prices(platform::Paths::dataDir() + "/model_prices.json");
        if (prices.open(QIODevice::WriteOnly | QIODevice::Truncate))
            prices.write(R"({"gpt-5":{"input_cost_per_token":1.25e-6,"output_cost_per_token":1e-5}})");
    }

    // lyricsService: the views' own LyricsService::shared() where a test clicks the card's
    // lyrics button; the fixture's private one otherwise.
    ContentView& make(QList<AnyTool> tools = ToolRegistry::build(), LyricsService* lyricsService = nullptr)
    {
        view = std::make_unique<ContentView>(center, themes, defaults, lyricsService ? *lyricsService : lyrics, std::move(tools));
        return *view;
    }

    // A registry whose "home" tab shows the given tool's view instead of its own.
    static QList<AnyTool> homeShowing(const QString& toolID)
    {
        QList<AnyTool> tools = ToolRegistry::build();
        std::function<QWidget*(QWidget*)> shown;
        for (const AnyTool& t : tools)
            if (t.id == toolID)
                shown = t.view;
        for (AnyTool& t : tools)
            if (t.id == "home_tool")
                t.view = shown;
        return tools;
    }

    // Where a widget inside the panel appears in the view's viewport, through scale and clip.
    static QPoint onScreen(const ContentView& view, QWidget* widget)
    {
        QWidget* top = widget;
        while (top->parentWidget())
            top = top->parentWidget();
        QGraphicsProxyWidget* proxy = top->graphicsProxyWidget();
        const QPointF inTop = widget->mapTo(top, QPointF(widget->rect().center()));
        return view.graphicsView()->mapFromScene(proxy->mapToScene(inTop));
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
