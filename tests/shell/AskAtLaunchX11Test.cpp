// The assistant's tab chosen before a restart, in the real program on an X server: its tab
// exists only once the model server has answered, which may be after the panel was built and
// shown. The choice stands meanwhile, and the panel then shows the chat rather than an empty
// area under the tab's title.
#include "PanelX11Fixture.h"
#include "ai_usage/AskView.h"
#include "shell/ContentView.h"
#include "shell/PanelHeader.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::shown;
using testing::orvinta::waitUntil;

namespace {

// The model server's delay in answering its model list, in ms.
class AskAtLaunchX11Test : public ::testing::TestWithParam<int>, protected testing::orvinta::PanelX11Fixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(prepare(true));
    }
};

} // namespace

TEST_P(AskAtLaunchX11Test, TheChatShowsWhenItsTabWasSelectedAtLaunch)
{
    LoopbackHttpServer server;
    server.route("/api/tags",
        LoopbackHttpServer::Reply { 200, R"({"models":[{"name":"tiny:latest"}]})", "application/json", GetParam(), {} });
    defaults.setString("ask_model_url", server.url("/").toString());

    ContentView* view = openPanel("ask", true);
    ASSERT_TRUE(view);
    PanelHeader* header = view->header();
    ASSERT_TRUE(waitUntil([&] { return header->title() == "Ask Tova"; }, 10000)) << header->title().toStdString();
    AskView* ask = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (ask = shown<AskView>()) != nullptr && ask->body() == "ready"; }, 10000))
        << "the area under \"Ask Tova\" stays empty";
    EXPECT_EQ(defaults.stringValue("selected_tab", {}), "ask");
}

// At once, and after the panel has opened, as a server loading its model list does.
INSTANTIATE_TEST_SUITE_P(ServerDelay, AskAtLaunchX11Test, ::testing::Values(0, 1500),
    [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "AnswersAtOnce" : "AnswersLater"; });
