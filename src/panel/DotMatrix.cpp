/*
 * Turns a text into rows of lit and dark dots by painting it once into an off-screen image, one
 * pixel per dot, and thresholding each pixel's alpha. The text is measured and painted with the
 * same font, so the image width fits what is drawn. Each failure on the way ends in an empty grid,
 * so a caller has to test for that before indexing a row.
 */
#include "panel/DotMatrix.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cmath>

namespace DotMatrix {

namespace {

const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kMaxColumns = 32767;

QString loadedFamily()
{
    // The static registers the font file once, at first use; if loading yields no family, the
    // lookup falls back to the family name.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontFile));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("DejaVu Sans") : families.first();
    }();
    return family;
}

} // namespace

QFont font()
{
    QFont f(loadedFamily());
    f.setPixelSize(kRows);
    f.setWeight(QFont::Bold);
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setKerning(true);
    return f;
}

Grid fromBitmap(const QImage& bitmap)
{
    if (bitmap.isNull() || bitmap.height() != kRows)
        return {};
    Grid rows(kRows, std::vector<bool>(size_t(bitmap.width()), false));
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            rows[size_t(y)][size_t(x)] = bitmap.pixelColor(x, y).alphaF() > 0.45;
    return rows;
}

Grid grid(const QString& text)
{
    const QString shown = text.isEmpty() ? QStringLiteral(" ") : text;
    const QFont f = font();
    const QFontMetricsF metrics(f);
    const double width = std::ceil(metrics.horizontalAdvance(shown));
    // Tested while still a double, because casting a non-finite or huge value to int is undefined.
    if (!std::isfinite(width) || width + 1 > kMaxColumns)
        return {};
    // An advance of 40.2 is rounded up to 41 and gives 42 columns, the last one spare.
    const int columns = std::max(1, int(width) + 1);

    QImage bitmap(columns, kRows, QImage::Format_ARGB32);
    if (bitmap.isNull())
        return {};
    bitmap.fill(Qt::transparent);
    QPainter painter;
    if (!painter.begin(&bitmap))
        return {};
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(f);
    painter.setPen(Qt::white);
    // The line box is centred on the nine rows (it is taller than them, so it overhangs both).
    const double top = (kRows - metrics.height()) / 2;
    // drawText takes the baseline: with a height of 11 and an ascent of 9, top is -1 and the
    // baseline lies at 8.
    painter.drawText(QPointF(0, top + metrics.ascent()), shown);
    painter.end();
    return fromBitmap(bitmap);
}

} // namespace DotMatrix
