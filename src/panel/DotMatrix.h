#pragma once

#include <QFont>
#include <QString>
#include <vector>

class QImage;

// A text rasterised into a matrix of round dots nine rows high, like a small LED sign.
namespace DotMatrix {

inline constexpr int kRows = 9;

// Rows top first; every row has the same number of columns, each lit (true) or dark. An empty
// grid means rasterising failed.
using Grid = std::vector<std::vector<bool>>;

// The text (a space when empty) drawn without antialiasing in the shipped 9 px bold font.
Grid grid(const QString& text);

// The dots of a bitmap nine rows high: a dot is lit where the pixel's alpha is above 0.45.
Grid fromBitmap(const QImage& bitmap);

// The raster font: DejaVu Sans Bold loaded from its file, so grids do not depend on which
// font the system would pick.
QFont font();

} // namespace DotMatrix
