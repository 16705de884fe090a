#pragma once

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <optional>

// Small rules shared by the audio card and the expanded now-playing view.
namespace AudioPlayback {

// Seconds as "m:ss", rounded to whole seconds (halves away from zero); minutes are not wrapped
// into hours and anything below zero, or not a number, shows as 0:00.
QString clock(double seconds);

// Where a track stands at `now`, extrapolated from the last reading: a playing track advances
// at its rate but never slower than real time; the result stays within 0...duration, and is 0
// when the duration is unknown.
double position(double duration, double elapsed, bool playing, double rate, const QDateTime& stamp,
    const QDateTime& now);

// The image's colour averaged into one pixel (premultiplied, so transparency darkens it), with
// full opacity; none for an empty image.
std::optional<QColor> averageColor(const QImage& image);

} // namespace AudioPlayback
