// Two launches of the real program in one session: the second hands its flags to the first and
// ends without showing anything.
#include "RunningProgram.h"
#include "support/DBusSession.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using testing::orvinta::waitUntil;
using testing::orvinta::windowsShownBy;
using Launch = testing::orvinta::RunningProgram;

// The second launch ends at once, and the running copy opens its panel: on the settings page for
// "--settings", as a launch with the flag would; and for a plain launch too, so that the user
// still sees an answer.
TEST(SingleInstanceX11Test, ASecondLaunchHandsItsFlagsToTheRunningCopyAndEnds)
{
    for (const QStringList& args : { QStringList { "--settings" }, QStringList {} }) {
        SCOPED_TRACE(args.join(' ').toStdString());
        testing::orvinta::DBusSession bus;
        ASSERT_TRUE(bus.isRunning());
        // Settings in which the first-run step does not open the panel by itself.
        ASSERT_TRUE(testing::orvinta::storeSettings("{\"onboarding_done\": true}\n"));

        Launch first({});
        ASSERT_TRUE(first.showedFirstFrame());
        xcb_connection_t* x = xcb_connect(nullptr, nullptr);
        const int shownBefore = windowsShownBy(x, first.process().processId());
        EXPECT_GT(shownBefore, 0);

        Launch second(args);
        ASSERT_TRUE(second.process().waitForFinished(15000));
        EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.process().exitCode(), 0);
        EXPECT_FALSE(second.output().contains("first-frame"));

        EXPECT_TRUE(waitUntil([&] { return windowsShownBy(x, first.process().processId()) > shownBefore; }, 5000));
        EXPECT_EQ(first.process().state(), QProcess::Running);
        xcb_disconnect(x);
    }
}

} // namespace
