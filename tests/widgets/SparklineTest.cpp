/*
 * Paints a Sparkline off screen into a small transparent image and reads the alpha of pixels and
 * rows to find where the line went. render() makes a new widget for each image, so the tests share
 * no state, and rowInked() and anyInk() take alpha above 0 as drawn, which includes faint edge
 * pixels.
 */
#include "widgets/Sparkline.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int kW = 60;
constexpr int kH = 20;

QImage render(const std::vector<double>& values, const QColor& color = Qt::red)
{
    Sparkline line;
    line.resize(kW, kH);
    line.setValues(values);
    line.setColor(color);
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be cleared before alpha can mean anything.
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which would otherwise ink every pixel.
    line.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool rowInked(const QImage& image, int y)
{
    for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) > 0)
            return true;
    return false;
}

bool anyInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        if (rowInked(image, y))
            return true;
    return false;
}

} // namespace

TEST(SparklineTest, FewerThanTwoValuesDrawNothing)
{
    for (const std::vector<double>& values : { std::vector<double>{}, std::vector<double>{ 42.0 } })
        EXPECT_FALSE(anyInk(render(values))) << values.size() << " values";
}

TEST(SparklineTest, FlatSeriesRunsAlongTheBottomEdgeAcrossTheWholeWidth)
{
    const QImage image = render({ 5, 5, 5, 5 });
    EXPECT_TRUE(rowInked(image, kH - 1));
    // Rows 0 to 17 must be empty; row 18 is left unchecked, as the stroke's width may reach it.
    for (int y = 0; y < kH - 2; ++y)
        EXPECT_FALSE(rowInked(image, y)) << "row " << y;
    EXPECT_GT(qAlpha(image.pixel(kW / 2, kH - 1)), 0);
    EXPECT_GT(qAlpha(image.pixel(kW - 1, kH - 1)), 0);
}

TEST(SparklineTest, LowestTouchesTheBottomAndHighestTheTop)
{
    // Rises from the bottom-left corner to the top-right one.
    const QImage rising = render({ 1, 2, 3 });
    EXPECT_GT(qAlpha(rising.pixel(0, kH - 1)), 0);
    EXPECT_GT(qAlpha(rising.pixel(kW - 1, 0)), 0);
    EXPECT_EQ(qAlpha(rising.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(rising.pixel(kW - 1, kH - 1)), 0);

    // A dip in the middle reaches the bottom there, while both ends stay at the top.
    const QImage dip = render({ 10, -4, 10 });
    // The scale runs from the smallest to the largest value, not from zero, so -4 lands on the
    // bottom row.
    EXPECT_GT(qAlpha(dip.pixel(kW / 2, kH - 1)), 0);
    EXPECT_GT(qAlpha(dip.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(dip.pixel(0, kH - 1)), 0);
}

TEST(SparklineTest, StrokesInItsColourWithoutFill)
{
    const QImage image = render({ 0, 1 }, QColor(0, 200, 0));
    // The middle of the diagonal. The line may cover it only in part, so green is tested for being
    // present, not for 200.
    const QRgb onLine = image.pixel(kW / 2, kH / 2);
    EXPECT_GT(qGreen(onLine), 0);
    EXPECT_EQ(qRed(onLine), 0);
    EXPECT_EQ(qBlue(onLine), 0);
    // Below the rising line stays empty.
    EXPECT_EQ(qAlpha(image.pixel(kW - 5, kH - 2)), 0);
}
