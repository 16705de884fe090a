// The row-by-row shrinking of the image tool's JPEG path: exact flat areas, true area means,
// rows completed at the right source rows, and the EXIF orientation it turns pictures by.
#include "AreaScaler.h"
#include "ExifOrientation.h"

#include <gmock/gmock.h>
#include <cstdint>
#include <vector>

namespace {

using Samples = std::vector<std::uint8_t>;

// Runs a whole picture (rows of width × channels samples) through a scaler.
Samples shrink(const Samples& picture, int width, int height, int toWidth, int toHeight, int channels)
{
    AreaScaler scaler(width, height, toWidth, toHeight, channels);
    Samples out;
    const std::size_t row = std::size_t(width) * std::size_t(channels);
    for (int y = 0; y < height; ++y) {
        if (const std::uint8_t* done = scaler.addRow(picture.data() + std::size_t(y) * row))
            out.insert(out.end(), done, done + std::size_t(scaler.width()) * std::size_t(channels));
    }
    return out;
}

TEST(AreaScaler, AFlatPictureStaysExactlyFlat)
{
    struct Case {
        int width, height, toWidth, toHeight, channels;
    } cases[] = {
        { 7, 5, 3, 2, 3 }, { 2000, 3, 1600, 2, 3 }, { 5, 5, 5, 5, 1 }, { 3, 3, 1, 1, 4 }, { 10, 9, 7, 4, 1 },
        { 1000, 1, 1, 1, 3 }, // one output pixel over many: the general path
    };
    for (const Case& c : cases) {
        for (std::uint8_t value : { std::uint8_t(0), std::uint8_t(1), std::uint8_t(128), std::uint8_t(255) }) {
            const Samples picture(std::size_t(c.width * c.height * c.channels), value);
            const Samples out = shrink(picture, c.width, c.height, c.toWidth, c.toHeight, c.channels);
            ASSERT_EQ(out.size(), std::size_t(c.toWidth * c.toHeight * c.channels)) << c.width << "x" << c.height;
            EXPECT_THAT(out, ::testing::Each(value)) << c.width << "x" << c.height << " -> " << c.toWidth << "x" << c.toHeight;
        }
    }
}

TEST(AreaScaler, EachOutputIsTheMeanOfTheAreaItCovers)
{
    // Two by two into one: the plain mean.
    EXPECT_EQ(shrink({ 10, 20, 30, 40 }, 2, 2, 1, 1, 1), Samples { 25 });
    // Three pixels into two: each covers one and a half, so the middle counts half in each.
    EXPECT_THAT(shrink({ 0, 255, 0 }, 3, 1, 2, 1, 1), ::testing::Each(::testing::AllOf(::testing::Ge(84), ::testing::Le(86))));
    // Channels are kept apart: a red and a blue pixel make purple, not a mix of channels.
    EXPECT_EQ(shrink({ 255, 0, 0, 0, 0, 255 }, 2, 1, 1, 1, 3), (Samples { 128, 0, 128 }));
    // Rows likewise: a white row over a black one.
    EXPECT_EQ(shrink({ 255, 255, 0, 0 }, 2, 2, 2, 1, 1), (Samples { 128, 128 }));
}

TEST(AreaScaler, CompletesEachOutputRowWithItsLastSourceRow)
{
    // Five rows into two: output row 0 covers rows 0 to 2.5, row 1 covers 2.5 to 5.
    AreaScaler scaler(1, 5, 1, 2, 1);
    const std::uint8_t rows[5] = { 0, 0, 100, 200, 200 };
    std::vector<int> completedAt;
    std::vector<int> values;
    for (int y = 0; y < 5; ++y) {
        if (const std::uint8_t* out = scaler.addRow(&rows[y])) {
            completedAt.push_back(y);
            values.push_back(*out);
        }
    }
    EXPECT_EQ(completedAt, (std::vector<int> { 2, 4 }));
    // (0 + 0 + 50) / 2.5 = 20 and (50 + 200 + 200) / 2.5 = 180.
    EXPECT_NEAR(values[0], 20, 1);
    EXPECT_NEAR(values[1], 180, 1);
    EXPECT_EQ(scaler.addRow(&rows[0]), nullptr) << "nothing more once every row is out";
}

TEST(AreaScaler, AnOutputLargerThanTheSourceIsTakenAsTheSame)
{
    const Samples picture { 1, 2, 3, 4, 5, 6 };
    AreaScaler scaler(3, 2, 30, 20, 1);
    EXPECT_EQ(scaler.width(), 3);
    EXPECT_EQ(scaler.height(), 2);
    EXPECT_EQ(shrink(picture, 3, 2, 30, 20, 1), picture);
}

// An APP1 payload with one IFD entry: tag, type, value.
std::vector<std::uint8_t> exif(bool bigEndian, std::uint16_t tag, std::uint16_t type, std::uint16_t value)
{
    auto u16 = [&](std::vector<std::uint8_t>& out, std::uint16_t v) {
        out.push_back(std::uint8_t(bigEndian ? v >> 8 : v & 0xff));
        out.push_back(std::uint8_t(bigEndian ? v & 0xff : v >> 8));
    };
    std::vector<std::uint8_t> p { 'E', 'x', 'i', 'f', 0, 0 };
    p.insert(p.end(), bigEndian ? std::initializer_list<std::uint8_t> { 'M', 'M', 0, '*' } : std::initializer_list<std::uint8_t> { 'I', 'I', '*', 0 });
    bigEndian ? p.insert(p.end(), { 0, 0, 0, 8 }) : p.insert(p.end(), { 8, 0, 0, 0 });
    u16(p, 1);
    u16(p, tag);
    u16(p, type);
    bigEndian ? p.insert(p.end(), { 0, 0, 0, 1 }) : p.insert(p.end(), { 1, 0, 0, 0 });
    u16(p, value);
    p.insert(p.end(), { 0, 0, 0, 0, 0, 0 });
    return p;
}

TEST(ExifOrientation, ReadsTheTagInBothByteOrdersAndDefaultsToUpright)
{
    for (bool big : { true, false }) {
        for (std::uint16_t value = 1; value <= 8; ++value) {
            const auto p = exif(big, 0x0112, 3, value);
            EXPECT_EQ(ExifOrientation::fromApp1(p.data(), p.size()), value) << big;
        }
        struct Bad {
            const char* what;
            std::vector<std::uint8_t> payload;
        } bad[] = {
            { "another tag", exif(big, 0x0110, 3, 6) },
            { "out of range", exif(big, 0x0112, 3, 9) },
            { "zero", exif(big, 0x0112, 3, 0) },
            { "not a SHORT", exif(big, 0x0112, 4, 6) },
            { "cut inside the entry", [&] { auto p = exif(big, 0x0112, 3, 6); p.resize(20); return p; }() },
            { "IFD past the end", [&] { auto p = exif(big, 0x0112, 3, 6); p[big ? 13 : 10] = 0x7f; return p; }() },
            { "not EXIF", [&] { auto p = exif(big, 0x0112, 3, 6); p[0] = 'X'; return p; }() },
            { "empty", {} },
        };
        for (const Bad& b : bad)
            EXPECT_EQ(ExifOrientation::fromApp1(b.payload.data(), b.payload.size()), 1) << b.what;
    }
}

TEST(ExifOrientation, TurnsAPictureEachOfTheEightWays)
{
    // Stored 3 wide, 2 high:  1 2 3 / 4 5 6.
    const Samples stored { 1, 2, 3, 4, 5, 6 };
    const Samples expected[9] = {
        {},
        { 1, 2, 3, 4, 5, 6 }, // as stored
        { 3, 2, 1, 6, 5, 4 }, // mirrored
        { 6, 5, 4, 3, 2, 1 }, // half a turn
        { 4, 5, 6, 1, 2, 3 }, // flipped
        { 1, 4, 2, 5, 3, 6 }, // transposed (2 wide from here on)
        { 4, 1, 5, 2, 6, 3 }, // a quarter turn clockwise
        { 6, 3, 5, 2, 4, 1 }, // transversed
        { 3, 6, 2, 5, 1, 4 }, // a quarter turn anticlockwise
    };
    for (int o = 1; o <= 8; ++o) {
        Samples out(stored.size());
        ExifOrientation::apply(o, stored.data(), 3, 2, 1, out.data());
        EXPECT_EQ(out, expected[o]) << "orientation " << o;
        EXPECT_EQ(ExifOrientation::swapsSides(o), o >= 5) << o;
    }
}

} // namespace
