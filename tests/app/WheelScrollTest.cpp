#include "app/WheelScroll.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// A 200 wide row of buttons inside a vertical page, as in the panel: the row scrolls sideways.
class WheelScrollTest : public ::testing::Test {
protected:
    void build(int rowContentWidth)
    {
        page.resize(220, 150);
        auto* pageContent = new QWidget;
        pageContent->setFixedSize(200, 600);
        page.setWidget(pageContent);

        row = new QScrollArea(pageContent);
        row->setGeometry(0, 0, 200, 60);
        row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* rowContent = new QWidget;
        rowContent->setFixedSize(rowContentWidth, 40);
        auto* layout = new QHBoxLayout(rowContent);
        button = new QPushButton("Tab");
        layout->addWidget(button);
        row->setWidget(rowContent);
        wheelScrollsHorizontally(row);

        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    }

    // A wheel turn at pos reaching the row's viewport, as it does when the widgets under the
    // pointer pass it on; whether the row took it.
    bool turn(QPoint angle, QPoint pixels = {}, QPoint pos = { 20, 20 })
    {
        QWheelEvent event(pos, row->viewport()->mapToGlobal(pos), pixels, angle, Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(row->viewport(), &event);
        return event.isAccepted();
    }

    int rowX() const { return row->horizontalScrollBar()->value(); }

    QScrollArea page;
    QScrollArea* row = nullptr;
    QPushButton* button = nullptr;
};

} // namespace

TEST_F(WheelScrollTest, WheelLinesMoveTheRowTwelvePointsEach)
{
    build(1000);
    row->horizontalScrollBar()->setValue(100);
    EXPECT_TRUE(turn({ 0, -120 }));
    EXPECT_EQ(rowX(), 112);
    EXPECT_TRUE(turn({ 0, -360 }));
    EXPECT_EQ(rowX(), 148);
    // Towards the start for a positive turn.
    EXPECT_TRUE(turn({ 0, 240 }));
    EXPECT_EQ(rowX(), 124);
}

TEST_F(WheelScrollTest, EndsHoldTheRowButStillSwallowTheWheel)
{
    build(1000);
    EXPECT_TRUE(turn({ 0, 120 }));
    EXPECT_EQ(rowX(), 0);
    const int end = row->horizontalScrollBar()->maximum();
    row->horizontalScrollBar()->setValue(end - 5);
    EXPECT_TRUE(turn({ 0, -120 }));
    EXPECT_EQ(rowX(), end);
    EXPECT_TRUE(turn({ 0, -120 }));
    EXPECT_EQ(rowX(), end);
}

TEST_F(WheelScrollTest, PreciseDeltasAreInPointsAndMainlyHorizontalOnesAreLeftAlone)
{
    build(1000);
    EXPECT_TRUE(turn({ 0, -30 }, { 3, -30 }));
    EXPECT_EQ(rowX(), 30);
    const int before = rowX();
    turn({ -40, -30 }, { -40, -30 });
    turn({ 30, 30 }, { 30, 30 });
    // Whatever the area does with a sideways swipe, it is not the vertical-to-horizontal mapping.
    EXPECT_NE(rowX(), before + 30);
    EXPECT_NE(rowX(), before - 30);
}

TEST_F(WheelScrollTest, RowThatFitsLetsTheWheelGoOnToThePage)
{
    build(180);
    EXPECT_EQ(row->horizontalScrollBar()->maximum(), 0);
    // Not taken, so Qt passes it on to the page around the row.
    EXPECT_FALSE(turn({ 0, -120 }));
}

TEST_F(WheelScrollTest, ScrollableListInsideTheRowKeepsTheWheel)
{
    build(1000);
    auto* list = new QScrollArea(row->widget());
    list->setGeometry(300, 0, 80, 40);
    auto* tall = new QWidget;
    tall->setFixedSize(60, 400);
    list->setWidget(tall);
    list->show();
    row->horizontalScrollBar()->setValue(280);
    const QPoint overList = list->mapTo(row->viewport(), QPoint(40, 20));
    EXPECT_FALSE(turn({ 0, -120 }, {}, overList));
    EXPECT_EQ(rowX(), 280);
    // Beside the list the row scrolls as usual.
    EXPECT_TRUE(turn({ 0, -120 }, {}, { 5, 5 }));
    EXPECT_EQ(rowX(), 292);
}

TEST_F(WheelScrollTest, ClicksStillReachTheRowsButtons)
{
    build(1000);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}
