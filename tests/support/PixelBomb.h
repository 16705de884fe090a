#pragma once

#include <QByteArray>

namespace testing::orvinta {

// A real PNG of width × height black RGB pixels, packed as tightly as deflate goes (about a
// thousand to one: 30000 × 30000 takes some 2.6 MB), made in a moment without a compressor. Its
// header tells the truth: a reader that believes it and decodes it works through every pixel.
QByteArray pixelBombPng(int width, int height);

} // namespace testing::orvinta
