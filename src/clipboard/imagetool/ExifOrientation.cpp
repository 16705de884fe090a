/*
 * Finds the orientation value in an APP1 payload and rearranges pixels to match it. The parser
 * checks lengths before reading and falls back to 1, which the copying code treats as unchanged.
 * The copy walks the turned picture in output order and looks up the stored pixel for each
 * position, so any band of output rows can be made on its own.
 */
#include "ExifOrientation.h"

#include <cstring>

namespace ExifOrientation {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShort = 3;

} // namespace

int fromApp1(const std::uint8_t* payload, std::size_t size)
{
    // 6 bytes of identifier plus 8 of TIFF header, so the reads up to tiff[7] below stay inside.
    // memcmp is needed because the identifier contains zero bytes.
    if (size < 14 || std::memcmp(payload, "Exif\0\0", 6) != 0)
        return 1;
    const std::uint8_t* tiff = payload + 6;
    const std::size_t length = size - 6;
    bool big;
    if (std::memcmp(tiff, "MM\0*", 4) == 0)
        big = true;
    else if (std::memcmp(tiff, "II*\0", 4) == 0)
        big = false;
    else
        return 1;
    // Neither reader checks bounds; callers must do so first. Bytes 01 02 read as 0x0102 for "MM"
    // and 0x0201 for "II".
    auto u16 = [&](std::size_t at) {
        return big ? std::uint16_t(tiff[at] << 8 | tiff[at + 1]) : std::uint16_t(tiff[at + 1] << 8 | tiff[at]);
    };
    auto u32 = [&](std::size_t at) {
        return big ? std::uint32_t(u16(at)) << 16 | u16(at + 2) : std::uint32_t(u16(at + 2)) << 16 | u16(at);
    };
    const std::uint32_t ifd = u32(4);
    // The offset counts from tiff. Subtracting after the first test avoids the wrap that adding 2
    // to a huge offset could cause.
    if (ifd > length || length - ifd < 2)
        return 1;
    const std::size_t entries = u16(ifd);
    for (std::size_t e = 0; e < entries; ++e) {
        const std::size_t at = ifd + 2 + e * 12;
        // Stops an overstated entry count from leading past the end.
        if (at + 12 > length)
            return 1;
        if (u16(at) != kOrientationTag)
            continue;
        // A short sits in the first two bytes of the value field in both byte orders.
        const std::uint16_t value = u16(at + 8);
        return u16(at + 2) == kShort && value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

bool swapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

void apply(int orientation, const std::uint8_t* source, int width, int height, int channels, std::uint8_t* target)
{
    applyRows(orientation, source, width, height, channels, 0, swapsSides(orientation) ? width : height, target);
}

void applyRows(int orientation, const std::uint8_t* source, int width, int height, int channels, int first, int count,
    std::uint8_t* target)
{
    // A stored 4 × 3 picture with orientation 6 becomes 3 wide and 4 high; output (0, 0) then
    // comes from stored (0, 2), the bottom left.
    const int outWidth = swapsSides(orientation) ? height : width;
    const std::size_t c = std::size_t(channels);
    // The range is not checked: first + count must stay within the turned height.
    for (int y = first; y < first + count; ++y) {
        std::uint8_t* out = target + std::size_t(y - first) * std::size_t(outWidth) * c;
        for (int x = 0; x < outWidth; ++x, out += c) {
            // Where output pixel (x, y) comes from in the stored picture.
            int sx = x, sy = y;
            switch (orientation) {
            case 2: sx = width - 1 - x; break; // mirrored
            case 3: sx = width - 1 - x; sy = height - 1 - y; break; // half a turn
            case 4: sy = height - 1 - y; break; // flipped
            case 5: sx = y; sy = x; break; // transposed
            case 6: sx = y; sy = height - 1 - x; break; // a quarter turn clockwise
            case 7: sx = width - 1 - y; sy = height - 1 - x; break; // transversed
            case 8: sx = width - 1 - y; sy = x; break; // a quarter turn anticlockwise
            default: break;
            }
            // Stored rows must be packed without padding, and target must not overlap source.
            std::memcpy(out, source + (std::size_t(sy) * std::size_t(width) + std::size_t(sx)) * c, c);
        }
    }
}

} // namespace ExifOrientation
