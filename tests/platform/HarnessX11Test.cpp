// The x11 test programs run on a private Xvfb with a window manager.
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <gtest/gtest.h>

TEST(HarnessX11Test, RunsOnPrivateDisplayWithWindowManager)
{
    EXPECT_EQ(QGuiApplication::platformName(), "xcb");
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1440, 900));
    QProcess xprop;
    xprop.start("xprop", { "-root", "_NET_SUPPORTING_WM_CHECK" });
    ASSERT_TRUE(xprop.waitForFinished(5000));
    EXPECT_TRUE(xprop.readAllStandardOutput().contains("window id"));
}
