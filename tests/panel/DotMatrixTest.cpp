/*
 * Checks the path from text to moving dots. DotMatrix turns text or a bitmap into a grid of nine
 * rows of lit and dark dots, and DotMatrixScroller::frame turns such a grid, an animation and a
 * time into the dots to draw. A frame is worked out from its arguments alone, so the tests pick
 * exact times and compare positions, radii and colours with hand-worked values. MessageAnimation's
 * stored names are checked here too.
 */
#include "panel/DotMatrix.h"
#include "panel/DotMatrixScroller.h"
#include "panel/MessageAnimation.h"

#include <QFontMetricsF>
#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// One character for each dot and one line for each row, so a failed comparison prints both shapes
// readably.
std::string picture(const DotMatrix::Grid& grid)
{
    std::string out;
    for (const auto& row : grid) {
        for (bool lit : row)
            out += lit ? '#' : '.';
        out += '\n';
    }
    return out;
}

size_t litCount(const DotMatrix::Grid& grid)
{
    size_t n = 0;
    for (const auto& row : grid)
        n += size_t(std::count(row.begin(), row.end(), true));
    return n;
}

// With every dot lit, the number and place of the drawn dots depend on the scroller alone and not
// on the font.
DotMatrix::Grid allLit(size_t columns)
{
    return DotMatrix::Grid(DotMatrix::kRows, std::vector<bool>(columns, true));
}

} // namespace

TEST(DotMatrixTest, GridsAreNineEqualRowsAsWideAsTheTextPlusOne)
{
    const QFontMetricsF metrics(DotMatrix::font());
    for (const QString text : { "Ship it", "Hi", "0123", "W", "gyp", "Ünïcødé €", "a much longer message that scrolls" }) {
        const DotMatrix::Grid grid = DotMatrix::grid(text);
        ASSERT_EQ(grid.size(), 9u) << text.toStdString();
        // The advance is rounded up and one column added. "Hi" is 12 columns wide in the raster
        // below, so its advance is more than 10 and at most 11.
        const size_t columns = size_t(std::ceil(metrics.horizontalAdvance(text))) + 1;
        for (const auto& row : grid)
            EXPECT_EQ(row.size(), columns) << text.toStdString();
        EXPECT_GT(litCount(grid), 0u) << text.toStdString();
    }
}

TEST(DotMatrixTest, EmptyTextRastersASpace)
{
    const DotMatrix::Grid empty = DotMatrix::grid(QString());
    ASSERT_EQ(empty.size(), 9u);
    EXPECT_GE(empty.front().size(), 1u);
    // Same width as a space, so an empty message still has columns to scroll, all of them dark.
    EXPECT_EQ(empty.front().size(), DotMatrix::grid(" ").front().size());
    EXPECT_EQ(litCount(empty), 0u);
}

// The shipped font makes the raster the same wherever the program runs.
TEST(DotMatrixTest, ShippedFontGivesAKnownRaster)
{
    EXPECT_EQ(picture(DotMatrix::grid("Hi")),
        ".........##.\n"
        ".##...##.##.\n"
        ".##...##....\n"
        ".##...##.##.\n"
        ".#######.##.\n"
        ".##...##.##.\n"
        ".##...##.##.\n"
        ".##...##.##.\n"
        "............\n");
}

TEST(DotMatrixTest, DotIsLitOnlyAboveTheAlphaThreshold)
{
    QImage bitmap(5, 9, QImage::Format_ARGB32);
    bitmap.fill(Qt::transparent);
    // 114/255 is just below 0.45 and 115/255 just above.
    const int alphas[] = { 0, 114, 115, 200, 255 };
    // Only the middle row gets pixels, so the total of 3 below also shows that no other row was
    // lit.
    for (int x = 0; x < 5; ++x)
        bitmap.setPixelColor(x, 4, QColor(255, 255, 255, alphas[x]));
    const DotMatrix::Grid grid = DotMatrix::fromBitmap(bitmap);
    ASSERT_EQ(grid.size(), 9u);
    EXPECT_EQ(grid[4], (std::vector<bool> { false, false, true, true, true }));
    EXPECT_EQ(litCount(grid), 3u);
    // A null image gives a grid without any rows, not nine empty ones.
    EXPECT_TRUE(DotMatrix::fromBitmap(QImage()).empty());
}

TEST(MessageAnimationTest, RawValuesAreExactAndUnknownOnesScrollAsWave)
{
    // In the order of allCases, since the loop pairs the two lists by index.
    const QStringList raws { "none", "bounce", "wave", "sparkle", "pulse", "rainbow" };
    const auto all = MessageAnimations::allCases();
    ASSERT_EQ(all.size(), raws.size());
    for (int i = 0; i < all.size(); ++i) {
        EXPECT_EQ(MessageAnimations::toRaw(all[i]), raws[i]);
        EXPECT_EQ(MessageAnimations::fromRaw(raws[i]), all[i]);
    }
    // Names must match exactly, including case and spaces. fromRaw reports a bad one as nullopt,
    // while fromStored falls back to Wave.
    for (const QString bad : { "Wave", "Bounce", "", " none", "rainbow " }) {
        EXPECT_EQ(MessageAnimations::fromRaw(bad), std::nullopt) << bad.toStdString();
        EXPECT_EQ(MessageAnimations::fromStored(bad), MessageAnimation::Wave);
    }
}

// A column's x is (visible columns + column - offset) * pitch, where the offset is t * speed
// wrapped at text columns + visible columns. At offset 1 the two columns are at (10 - 1) * 3 = 27
// and 30. At 11.5 the first would be at -4.5, more than one pitch past the left edge, and is
// dropped, while the second is at -1.5.
TEST(DotMatrixScrollerTest, TextEntersAtTheRightEdgeAndWrapsAfterAFullWidthOfDark)
{
    const double pitch = 3;
    const double speed = 14;
    const QSizeF size(30, 27); // 10 visible columns
    const auto grid = allLit(2);
    // Reduces a frame to the x of each column. It compares only with the last x kept, so it relies
    // on the dots of one column following each other in the frame.
    auto columnsAt = [&](double t) {
        std::vector<double> xs;
        for (const auto& dot : DotMatrixScroller::frame(grid, MessageAnimation::None, Qt::white, pitch, speed, t, size))
            if (xs.empty() || xs.back() != dot.center.x())
                xs.push_back(dot.center.x());
        return xs;
    };
    // At offset 0 the first column sits exactly on the right edge, which still counts as shown.
    EXPECT_EQ(columnsAt(0), std::vector<double> { 30 });
    // One column later both are in.
    EXPECT_EQ(columnsAt(1.0 / 14), (std::vector<double> { 27, 30 }));
    // Offset 11: the first column is exactly one pitch past the left edge, still drawn.
    EXPECT_EQ(columnsAt(11.0 / 14), (std::vector<double> { -3, 0 }));
    // Offset 11.5: the first column is gone.
    EXPECT_EQ(columnsAt(11.5 / 14), std::vector<double> { -1.5 });
    // total = 2 + 10: at offset 12 the text starts again at the right edge.
    EXPECT_EQ(columnsAt(12.0 / 14), std::vector<double> { 30 });
}

TEST(DotMatrixScrollerTest, RowsAreCentredAndEachAnimationChangesItsOwnProperty)
{
    const auto grid = allLit(1);
    const QSizeF size(30, 40); // top = (40 - 27) / 2
    const QColor orange = QColor::fromRgbF(1, 0.6f, 0.2f);
    // A time at which no effect is zero: sin(7 * 0.3) is about 0.86 and sin(4 * 0.3) about 0.93.
    // At t = 0 bounce, wave and pulse would look the same as the plain text.
    const double t = 0.3;
    auto dots = [&](MessageAnimation a) {
        return DotMatrixScroller::frame(grid, a, orange, 3, 14, t, size);
    };
    // Offset 4.2: the column's x is (10 - 4.2) * 3.
    const auto plain = dots(MessageAnimation::None);
    ASSERT_EQ(plain.size(), 9u);
    for (int j = 0; j < 9; ++j) {
        EXPECT_DOUBLE_EQ(plain[size_t(j)].center.x(), (10 - 4.2) * 3);
        // The first row's centre lies at top itself, 6.5, with no half pitch added.
        EXPECT_DOUBLE_EQ(plain[size_t(j)].center.y(), j * 3 + 6.5);
        EXPECT_DOUBLE_EQ(plain[size_t(j)].radius, 1.15);
        EXPECT_EQ(plain[size_t(j)].color, orange);
    }
    const auto bounce = dots(MessageAnimation::Bounce);
    const auto wave = dots(MessageAnimation::Wave);
    const auto pulse = dots(MessageAnimation::Pulse);
    const auto rainbow = dots(MessageAnimation::Rainbow);
    for (size_t j = 0; j < 9; ++j) {
        // The same shift for all nine rows: the column moves as one, here by about 1.73 for bounce
        // and 2.80 for wave. The grid has column 0 alone, so any term that grows with the column
        // would be 0 and is not covered here.
        EXPECT_DOUBLE_EQ(bounce[j].center.y(), plain[j].center.y() + 2 * std::sin(7 * t));
        EXPECT_DOUBLE_EQ(wave[j].center.y(), plain[j].center.y() + 3 * std::sin(4 * t));
        EXPECT_DOUBLE_EQ(pulse[j].radius, 1.15 + 0.35 * std::sin(4 * t));
        // The hue follows time, 0.3 * 0.3 = 0.09 here, and replaces the orange that was passed in.
        // QColor stores its parts as 16-bit integers, hence the tolerance.
        EXPECT_NEAR(rainbow[j].color.hsvHueF(), 0.3 * t, 1e-4);
        EXPECT_NEAR(rainbow[j].color.hsvSaturationF(), 0.85, 1e-4);
        EXPECT_EQ(rainbow[j].color.alphaF(), 1.0f);
    }
}

TEST(DotMatrixScrollerTest, SparkleDimsAboutTwoDotsInSevenAndChangesNineTimesASecond)
{
    const auto grid = allLit(70);
    // 140 visible columns; at speed 10 and t near 10 all 70 columns are on screen.
    const QSizeF size(420, 27);
    auto dimmed = [&](double t) {
        std::vector<bool> out;
        for (const auto& dot : DotMatrixScroller::frame(grid, MessageAnimation::Sparkle, Qt::white, 3, 10, t, size)) {
            // A dot is either at full strength or at a quarter, with nothing in between.
            EXPECT_TRUE(dot.color.alphaF() == 1.0f || std::abs(dot.color.alphaF() - 0.25f) < 1e-3);
            out.push_back(dot.color.alphaF() < 1);
        }
        return out;
    };
    const auto a = dimmed(10.0);
    // 70 columns of 9 rows. 630 divides evenly by 7, so the share of dimmed dots is exact: 630 / 7
    // * 2 = 180.
    ASSERT_EQ(a.size(), 630u);
    EXPECT_EQ(std::count(a.begin(), a.end(), true), 180); // 2 of every 7
    // The pattern depends on the whole part of 9 * t: 90 at 10.0, still 90 at 10.1 (90.9), and 91
    // a ninth of a second after 10.0.
    EXPECT_EQ(dimmed(10.1), a);                           // same ninth of a second
    EXPECT_NE(dimmed(10.0 + 1.0 / 9), a);                 // the next one
}

TEST(DotMatrixScrollerTest, NothingToDrawWithoutColumns)
{
    // A grid without rows has no width to take from a first row, so this case must end before any
    // layout.
    EXPECT_TRUE(DotMatrixScroller::frame({}, MessageAnimation::Wave, Qt::white, 3, 14, 5, QSizeF(300, 32)).empty());
    // An empty text has columns but no lit dot: the scroller runs and draws nothing.
    EXPECT_TRUE(DotMatrixScroller::frame(DotMatrix::grid(""), MessageAnimation::Wave, Qt::white, 3, 14, 5, QSizeF(300, 32)).empty());
}
