#pragma once

#include <QColor>
#include <QFont>

// Small drawing helpers the views share: most colours are white at some opacity, and sizes
// are given in pixels.
namespace PaintHelpers {

inline QColor white(double alpha)
{
    QColor c(255, 255, 255);
    c.setAlphaF(float(alpha));
    return c;
}

// The faintest text: white that still reads at 4.5:1 over every theme's panel surface and the
// light fills drawn on it (captions, placeholders, empty-list notes).
inline QColor faintText()
{
    return white(0.6);
}

inline QFont pixelFont(const QFont& base, int size, QFont::Weight weight = QFont::Normal)
{
    QFont f = base;
    f.setPixelSize(size);
    f.setWeight(weight);
    return f;
}

} // namespace PaintHelpers
