/*
 * Works out what a player shows for a track: the time as text, the current position and one colour
 * for its cover. The functions keep no state; position gets the present time from its caller.
 */
#include "media/AudioPlayback.h"

#include "platform/DistantPast.h"

#include <cmath>

namespace AudioPlayback {

QString clock(double seconds)
{
    // Far beyond any track; keeps the integer conversion defined.
    constexpr double kLongest = 1e12;
    const double rounded = std::round(seconds);
    // Rounding comes first, so 59.6 shows as "1:00"; negative values and NaN fail the comparison
    // and show "0:00".
    const qint64 total = rounded > 0 ? qint64(std::min(rounded, kLongest)) : 0;
    return QString::asprintf("%lld:%02lld", total / 60, total % 60);
}

double position(double duration, double elapsed, bool playing, double rate, const QDateTime& stamp,
    const QDateTime& now)
{
    if (!(duration > 0))
        return 0;
    const double speed = playing ? std::max(1.0, rate) : 0.0;
    // With elapsed 10, rate 1.5 and a stamp 4 s old, the position is 10 + 6 = 16.
    const double advance = stamp == platform::distantPast() || speed == 0 ? 0.0
                                                                         : speed * double(stamp.msecsTo(now)) / 1000.0;
    const double p = elapsed + advance;
    if (!(p > 0))
        return 0;
    return std::min(p, duration);
}

std::optional<QColor> averageColor(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    const QImage pixel = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                             .scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (pixel.isNull())
        return std::nullopt;
    // Read raw, since pixel() would undo the premultiplication: half-transparent white gives mid
    // grey.
    const QRgb raw = reinterpret_cast<const QRgb*>(pixel.constScanLine(0))[0];
    return QColor::fromRgbF(float(qRed(raw) / 255.0), float(qGreen(raw) / 255.0), float(qBlue(raw) / 255.0), 1.0f);
}

} // namespace AudioPlayback
