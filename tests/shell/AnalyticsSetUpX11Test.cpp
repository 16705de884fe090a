// Setting up Google Analytics in the real program's panel on an X server with openbox, with and
// without a compositor: the property id is typed key by key through XTest into the open panel,
// and the tool connects only once the user confirms it.
#include "PanelX11Fixture.h"
#include "business/GooglePanel.h"
#include "business/LoginFixture.h"
#include "platform/Platform.h"
#include "platform/SecretStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/X11Driver.h"
#include "support/fakes/FakeSecretStore.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using testing::orvinta::centreOf;
using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::shown;
using testing::orvinta::waitUntil;

namespace {

class AnalyticsSetUpX11Test : public testing::orvinta::PanelX11Test {
protected:
    void SetUp() override
    {
        PanelX11Test::SetUp();
        if (HasFatalFailure())
            return;
        defaults.setString("analytics_provider", "google");
        defaults.remove("ga_property_id");
        // A key file is loaded already; the property id is what is left to enter.
        auto store = std::make_shared<testing::orvinta::FakeSecretStore>();
        store->items.insert({ "com.orvinta.keys", "ga_service_account" },
            loginfixture::keyFile("test-key-pkcs8.pem", signIn.url("/token").toString()));
        platform::Platform::install<platform::SecretStore>(store);
        signIn.route("/token", LoopbackHttpServer::Reply { 200, R"({"access_token":"ya29.t","expires_in":3599})", "application/json", 0, {} });
        qputenv("ORVINTA_MOCK_GA", reports.url("").toString().toUtf8());
    }
    void TearDown() override
    {
        delegate.reset();
        qunsetenv("ORVINTA_MOCK_GA");
    }

    LoopbackHttpServer signIn;
    LoopbackHttpServer reports;
};

} // namespace

TEST_P(AnalyticsSetUpX11Test, ThePropertyIdIsTypedWholeAndTakenOnReturn)
{
    ASSERT_TRUE(openPanel("analytics", true));
    GooglePanel* panel = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (panel = shown<GooglePanel>()) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return panel->findChild<QLabel*>("keyLoaded")->isVisible(); })) << "the key is loaded";
    QLineEdit* field = panel->findChild<QLineEdit*>("propertyField");
    ASSERT_TRUE(field->isVisible());

    clickOn(centreOf(field));
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    hand.type("123456789");
    EXPECT_TRUE(waitUntil([&] { return field->text() == "123456789"; })) << field->text().toStdString();
    // Nothing is taken while the user types.
    QWidget* dashboard = panel->findChild<QWidget*>("dashboard");
    EXPECT_FALSE(dashboard->isVisible());
    EXPECT_EQ(defaults.stringValue("ga_property_id"), std::nullopt);
    EXPECT_TRUE(reports.requests().isEmpty());

    hand.key(kReturn);
    EXPECT_TRUE(waitUntil([&] { return dashboard->isVisible(); }));
    EXPECT_EQ(defaults.stringValue("ga_property_id"), "123456789");
    // The reports are asked for the whole id at once.
    ASSERT_TRUE(waitUntil([&] { return reports.requests().size() >= 4; }));
    for (const auto& request : reports.requests())
        EXPECT_TRUE(request.path.startsWith("/v1beta/properties/123456789:")) << request.path.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Compositor, AnalyticsSetUpX11Test, ::testing::Bool(), testing::orvinta::compositorName);
