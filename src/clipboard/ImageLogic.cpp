/*
 * Holds the converter's rules as functions that start no process and write no file: which names
 * count as pictures, how outputs are named, the image tool's arguments, and the text that
 * describes a result. Stored settings pass through quality and maxDimension, which bring them into
 * range before arguments uses them.
 */
#include "clipboard/ImageLogic.h"

#include <QFileInfo>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace ImageLogic {

namespace {

// C's "%.Nf": the exact value rounded, a tie going to the even digit; never the locale's comma.
QString fixed(double value, int decimals)
{
    std::array<char, 64> buffer {};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
        std::chars_format::fixed, decimals);
    if (error != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

} // namespace

const QSet<QString>& inputExtensions()
{
    static const QSet<QString> extensions { "png", "jpg", "jpeg", "heic", "heif", "tif", "tiff", "gif", "bmp", "webp" };
    return extensions;
}

bool isInput(const QString& path)
{
    return inputExtensions().contains(QFileInfo(path).suffix().toLower());
}

QString outputName(const QString& sourceFileName, ImageFormat format, int n)
{
    const qsizetype dot = sourceFileName.lastIndexOf(u'.');
    // A dot in first place is no extension: ".png" keeps its whole name and gives
    // ".png-converted.jpg", while "a.b.png" gives "a.b-converted.jpg".
    const QString base = dot > 0 ? sourceFileName.left(dot) : sourceFileName;
    const QString suffix = n <= 1 ? QStringLiteral("-converted") : QStringLiteral("-converted-%1").arg(n);
    return base + suffix + u'.' + ImageFormats::ext(format);
}

QStringList arguments(ImageFormat format, int quality, int maxDimension, const QString& source, const QString& output)
{
    QStringList args { "-s", "format", ImageFormats::toRaw(format) };
    if (ImageFormats::hasQuality(format))
        args << "-s" << "formatOptions" << QString::number(std::clamp(quality, 1, 100));
    if (maxDimension > 0)
        args << "-Z" << QString::number(maxDimension);
    args << source << "--out" << output;
    return args;
}

int quality(double stored)
{
    // Checked first because clamp lets NaN through, and converting that to int is undefined.
    // Fractions are cut off, so 79.9 gives 79.
    if (!std::isfinite(stored))
        stored = 80;
    return int(std::clamp(stored, 1.0, 100.0));
}

int maxDimension(qint64 stored)
{
    // Clamped as 64 bits before narrowing, so a huge value becomes the largest int instead of
    // wrapping.
    return int(std::clamp<qint64>(stored, 0, std::numeric_limits<int>::max()));
}

QString bytes(qint64 n)
{
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" B");
    // The unit is chosen before rounding, so 1048575 reads "1024 KB".
    if (n < 1048576)
        return fixed(double(n) / 1024, 0) + QStringLiteral(" KB");
    return fixed(double(n) / 1048576, 1) + QStringLiteral(" MB");
}

QString change(qint64 before, qint64 after)
{
    // Keeps the division below from dividing by zero.
    if (before < 1)
        return {};
    // std::round takes halves away from zero.
    const double p = std::round((double(after) - double(before)) / double(before) * 100);
    // Also catches the -0.0 that a drop of under half a percent rounds to. From 2000 to 500 bytes,
    // p is -75.
    if (p == 0)
        return QStringLiteral("0%");
    if (p > 0)
        return u'+' + fixed(p, 0) + u'%';
    return QStringLiteral("\u2212") + fixed(-p, 0) + u'%';
}

QString detail(qint64 before, qint64 after)
{
    return bytes(before) + QStringLiteral(" \u2192 ") + bytes(after) + QStringLiteral("  ") + change(before, after);
}

} // namespace ImageLogic
