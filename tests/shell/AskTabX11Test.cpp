// The assistant's tab in the real program on an X server while its model server comes and goes:
// a check that gets no answer does not take the tab from under the user, who reads in it that the
// server is out of reach; when the server answers again the chat is back on the same tab.
#include "PanelX11Fixture.h"
#include "ai_usage/AskView.h"
#include "app/AskSupport.h"
#include "shell/ContentView.h"
#include "shell/PanelHeader.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"

#include <algorithm>
#include <gtest/gtest.h>

using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::shown;
using testing::orvinta::waitUntil;

namespace {

const LoopbackHttpServer::Reply kModels { 200, R"({"models":[{"name":"tiny:latest"}]})", "application/json", 0, {} };

class AskTabX11Test : public ::testing::Test, protected testing::orvinta::PanelX11Fixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(prepare(true));
        server.route("/api/tags", kModels);
        defaults.setString("ask_model_url", server.url("/").toString());
    }
    void TearDown() override { delegate.reset(); }

    // Closes the panel and opens it again on the assistant's tab, as the shortcut does twice.
    ContentView* reopen()
    {
        overlay()->toggleFromShortcut();
        if (!waitUntil([&] { return !center.panelOpen(); }, 10000))
            return nullptr;
        return openPanel("ask", true);
    }
    // The assistant's view on show, its body as given ("ready", "unavailable", "checking").
    static bool asks(const QString& body)
    {
        const AskView* ask = shown<AskView>();
        return ask && ask->body() == body;
    }

    LoopbackHttpServer server;
};

} // namespace

TEST_F(AskTabX11Test, AServerThatStopsAnsweringLeavesTheTabWhereItIs)
{
    ContentView* view = openPanel("ask", true);
    ASSERT_TRUE(view);
    PanelHeader* header = view->header();
    ASSERT_TRUE(waitUntil([&] { return asks("ready"); }, 10000));
    ASSERT_EQ(header->title(), "Ask Tova");

    // The model server stops answering its check; the panel is closed and opened again.
    server.route("/api/tags", LoopbackHttpServer::Stream { 200, {}, false, true });
    ASSERT_TRUE((view = reopen()));
    ASSERT_TRUE(waitUntil([] { return AskSupport::shared().answered() && !AskSupport::shared().supported(); }, 15000));
    EXPECT_TRUE(waitUntil([&] { return asks("unavailable"); }, 15000)) << "the tab says the server is out of reach";
    EXPECT_EQ(header->title(), "Ask Tova");
    EXPECT_EQ(defaults.stringValue("selected_tab", {}), "ask");
    const QList<NotchTab> tabs = view->enabledTabs();
    EXPECT_TRUE(std::any_of(tabs.begin(), tabs.end(), [](const NotchTab& t) { return t.id == "ask"; }))
        << "the tab stays in the tab bar";

    // The server answers again: the panel opens on the chat.
    server.route("/api/tags", kModels);
    ASSERT_TRUE((view = reopen()));
    EXPECT_TRUE(waitUntil([&] { return asks("ready"); }, 15000));
    EXPECT_EQ(header->title(), "Ask Tova");
    EXPECT_EQ(defaults.stringValue("selected_tab", {}), "ask");
}
