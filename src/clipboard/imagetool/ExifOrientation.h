#pragma once

#include <cstddef>
#include <cstdint>

// The EXIF orientation tag: how a camera says its picture is to be turned for showing.
namespace ExifOrientation {

// The orientation (1…8) in a JPEG APP1 segment's payload ("Exif\0\0" and a TIFF structure);
// 1, upright, when there is none or the payload is malformed.
int fromApp1(const std::uint8_t* payload, std::size_t size);

// Whether the turned picture has width and height exchanged.
bool swapsSides(int orientation);

// Writes the picture `source` (width × height, interleaved channels) turned upright for
// `orientation` into `target`, which holds as many samples.
void apply(int orientation, const std::uint8_t* source, int width, int height, int channels, std::uint8_t* target);
// The same for the turned picture's rows first … first + count - 1 only, written to `target`
// one after the other, so a large picture is turned without a second whole copy.
void applyRows(int orientation, const std::uint8_t* source, int width, int height, int channels, int first, int count,
    std::uint8_t* target);

} // namespace ExifOrientation
