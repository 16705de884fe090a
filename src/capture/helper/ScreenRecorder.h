#pragma once

#include <QString>

namespace ScreenRecorder {

// Records the X screen into a QuickTime movie (H.264) at path through ffmpeg until this process
// gets SIGINT or SIGTERM, which it passes on so ffmpeg finishes the file. Returns the exit status.
int record(const QString& path);

} // namespace ScreenRecorder
