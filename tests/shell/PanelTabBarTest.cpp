#include "shell/PanelTabBar.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

QList<NotchTab> entries(int n)
{
    QList<NotchTab> out;
    for (int i = 0; i < n; ++i)
        out << NotchTab { "t" + QString::number(i), "Tab " + QString::number(i), "house.fill", {} };
    return out;
}

QImage picture(PanelTabBar& bar)
{
    QImage image(bar.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

class PanelTabBarTest : public ::testing::Test {
protected:
    PanelTabBarTest()
    {
        bar.resize(640, 50);
        bar.setTheme(AppTheme::Glass); // every button has a visible circle
    }
    PanelTabBar bar;
};

} // namespace

TEST_F(PanelTabBarTest, FixedRowIsCentredUpToNineteenEntries)
{
    for (int n : { 1, 5, 19 }) {
        bar.setEntries(entries(n));
        EXPECT_FALSE(bar.scrolls()) << n;
        const QRectF first = bar.buttonRect("t0");
        EXPECT_DOUBLE_EQ(first.left(), (640 - n * 32) / 2.0) << n;
        EXPECT_EQ(first.size(), QSizeF(32, 30));
        EXPECT_DOUBLE_EQ(bar.buttonRect("t" + QString::number(n - 1)).right(), 640 - (640 - n * 32) / 2.0);
    }
    // The wheel is left to whatever surrounds a row that fits.
    QWheelEvent wheel(QPointF(320, 20), QPointF(320, 20), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&bar, &wheel);
    EXPECT_FALSE(wheel.isAccepted());
}

TEST_F(PanelTabBarTest, TwentyEntriesScrollAndKeepTheSelectionCentred)
{
    bar.setEntries(entries(20));
    ASSERT_TRUE(bar.scrolls());
    // 16 + 20 x 32 + 16 = 672 in a 640 bar.
    EXPECT_DOUBLE_EQ(bar.maxScrollOffset(), 32);
    EXPECT_DOUBLE_EQ(bar.buttonRect("t0").left(), 16);

    bar.setSelected("t19");
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return bar.scrollOffset() == 32; }, 2000));
    EXPECT_DOUBLE_EQ(bar.buttonRect("t19").right(), 640 - 16);
    bar.setSelected("t10");
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return bar.scrollOffset() == 16 + 10.5 * 32 - 320; }, 2000));

    // A wheel line moves the row by 12 points, towards the end for a turn down; at the end the
    // row stays put but still takes the wheel.
    auto turn = [&](int angle) {
        QWheelEvent wheel(QPointF(320, 20), QPointF(320, 20), QPoint(), QPoint(0, angle), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&bar, &wheel);
        return wheel.isAccepted();
    };
    const double before = bar.scrollOffset();
    EXPECT_TRUE(turn(-120));
    EXPECT_DOUBLE_EQ(bar.scrollOffset(), std::min(32.0, before + 12));
    EXPECT_TRUE(turn(-1200));
    EXPECT_DOUBLE_EQ(bar.scrollOffset(), 32);
    EXPECT_TRUE(turn(-120));
    EXPECT_DOUBLE_EQ(bar.scrollOffset(), 32);
    EXPECT_TRUE(turn(240));
    EXPECT_DOUBLE_EQ(bar.scrollOffset(), 8);
}

TEST_F(PanelTabBarTest, EndsFadeOut)
{
    bar.setEntries(entries(19));
    const QImage image = picture(bar);
    const int y = int(bar.buttonRect("t0").center().y());
    // The row spans 16..624: its outer pixels lie in the hidden margin, then it fades in.
    const int first = int(bar.buttonRect("t0").center().x());
    const int mid = int(bar.buttonRect("t9").center().x());
    const int last = int(bar.buttonRect("t18").center().x());
    EXPECT_LT(qAlpha(image.pixel(17, y)), 5);
    EXPECT_LT(qAlpha(image.pixel(622, y)), 5);
    EXPECT_GT(qAlpha(image.pixel(first, y)), 0);
    EXPECT_LT(qAlpha(image.pixel(first, y)), qAlpha(image.pixel(mid, y)));
    EXPECT_LT(qAlpha(image.pixel(last, y)), qAlpha(image.pixel(mid, y)));
}

TEST_F(PanelTabBarTest, ClickingAButtonReportsItsTab)
{
    bar.setEntries(entries(20));
    bar.show();
    QSignalSpy clicks(&bar, &PanelTabBar::tabClicked);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.buttonRect("t3").center().toPoint());
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toString(), "t3");
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
}
