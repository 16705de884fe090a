#include "app/TileStyle.h"
#include "panel/NotificationTool.h"
#include "panel/NotificationView.h"
#include "platform/Defaults.h"
#include "support/DBusSession.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeNotificationServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using testing::orvinta::DBusSession;
using testing::orvinta::FakeNotificationServer;
using testing::orvinta::waitUntil;

namespace {

struct NotificationViewTest : ::testing::Test {
    platform::Defaults defaults { testing::orvinta::homeDir() + "/settings.json" };
    NotificationView view { defaults };

    void type(const QString& text)
    {
        view.field()->clear();
        QTest::keyClicks(view.field(), text);
    }
    // Clicks Send and lets the answer (or the lack of one) arrive.
    void send() { QTest::mouseClick(view.sendButton(), Qt::LeftButton); }
};

} // namespace

TEST_F(NotificationViewTest, SendsTheTypedTextAsPlainBodyWhenTheServerShowsNoMarkup)
{
    DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    FakeNotificationServer server(bus.connection("server"), { "body", "actions" });
    ASSERT_TRUE(server.start());

    type("Ship <b>now</b> & more");
    EXPECT_EQ(defaults.stringValue("notify_draft", QString()), "Ship <b>now</b> & more");
    send();
    ASSERT_TRUE(waitUntil([&] { return server.received().size() == 1; }));
    const auto& n = server.received().front();
    EXPECT_EQ(n.summary, "Orvinta Alert");
    EXPECT_EQ(n.body, "Ship <b>now</b> & more");
    EXPECT_EQ(n.appName, "Orvinta");
    EXPECT_TRUE(view.unavailableNote()->isHidden());
    // The text stays for another send.
    EXPECT_EQ(view.field()->text(), "Ship <b>now</b> & more");
    EXPECT_EQ(defaults.stringValue("notify_draft", QString()), "Ship <b>now</b> & more");
}

TEST_F(NotificationViewTest, EscapesMarkupForAServerThatRendersIt)
{
    DBusSession bus;
    FakeNotificationServer server(bus.connection("server"), { "body", "body-markup" });
    ASSERT_TRUE(server.start());

    type("<a href=\"x\">1 < 2 && 3 > 2</a>");
    send();
    ASSERT_TRUE(waitUntil([&] { return server.received().size() == 1; }));
    EXPECT_EQ(server.received().front().body, "&lt;a href=\"x\"&gt;1 &lt; 2 &amp;&amp; 3 &gt; 2&lt;/a&gt;");
}

TEST_F(NotificationViewTest, EmptyTextAndRepeatedSendsEachPostANotification)
{
    DBusSession bus;
    FakeNotificationServer server(bus.connection("server"));
    ASSERT_TRUE(server.start());

    send();
    send();
    ASSERT_TRUE(waitUntil([&] { return server.received().size() == 2; }));
    EXPECT_EQ(server.received()[0].body, "");
    EXPECT_EQ(server.received()[1].body, "");
    EXPECT_NE(server.received()[0].id, server.received()[1].id);
}

TEST_F(NotificationViewTest, ReturnInTheFieldSendsNothing)
{
    DBusSession bus;
    FakeNotificationServer server(bus.connection("server"));
    ASSERT_TRUE(server.start());

    type("hello");
    QTest::keyClick(view.field(), Qt::Key_Return);
    send();
    ASSERT_TRUE(waitUntil([&] { return server.received().size() == 1; }));
    QTest::qWait(200);
    EXPECT_EQ(server.received().size(), 1u);
}

TEST_F(NotificationViewTest, SaysNotificationsAreUnavailableWithoutAServerAndClearsItWhenOneAnswers)
{
    DBusSession bus;
    type("nobody listens");
    send();
    ASSERT_TRUE(waitUntil([&] { return !view.unavailableNote()->isHidden(); }));
    EXPECT_EQ(view.unavailableNote()->text(), "Notifications unavailable");

    FakeNotificationServer server(bus.connection("server"));
    ASSERT_TRUE(server.start());
    send();
    ASSERT_TRUE(waitUntil([&] { return server.received().size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return view.unavailableNote()->isHidden(); }));
}

TEST_F(NotificationViewTest, SaysNotificationsAreUnavailableWithoutASessionBus)
{
    send();
    EXPECT_TRUE(waitUntil([&] { return !view.unavailableNote()->isHidden(); }));
}

TEST(NotificationToolTest, IdentityAndView)
{
    const AnyTool tool = NotificationTool::make();
    EXPECT_EQ(tool.id, "notification_tool");
    EXPECT_EQ(tool.name, "Notification");
    std::unique_ptr<QWidget> tile(tool.view(nullptr));
    auto* view = dynamic_cast<NotificationView*>(static_cast<TileStyle*>(tile.get())->content());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->field()->placeholderText(), "Notify...");
    EXPECT_EQ(static_cast<TileStyle*>(tile.get())->currentLook(), TileStyle::look(AppTheme::Minimal, 0.1, 8));
}
