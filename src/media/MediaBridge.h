#pragma once

#include "media/NowPlayingInfo.h"

#include <QImage>
#include <QMap>
#include <QString>
#include <optional>

// Reads and drives whatever the desktop sees as now playing, through our helper program
// "orvinta-mediabridge" (one run per request, answers as key=value lines). Every call blocks
// until the helper has ended: call only on the media queue.
namespace MediaBridge {

// The helper program: beside the running program unless another path was set.
QString helperPath();
// Points the bridge at another helper (tests); an empty path restores the default.
void setHelperPath(const QString& path);

// Runs one helper command ("ov_info", "ov_toggle", …) and gives what it printed; none when it
// could not be run, ran out of time, or printed something that is not UTF-8.
std::optional<QString> run(const QString& command, const QMap<QString, QString>& env = {});

// The now-playing record; `available` is false only when the helper could not be run.
NowPlayingInfo info();
// The current track's cover, or a null image.
QImage artwork();

void toggle();
void next();
void previous();
// Moves the playing track to seconds; non-finite or negative targets are ignored.
void seek(double seconds);

} // namespace MediaBridge
