#pragma once

#include <QString>

namespace ScreenRecorder {

// Records the X screen into a QuickTime movie (H.264) at path through ffmpeg until this process
// gets SIGINT or SIGTERM; ffmpeg gets one SIGINT, whatever follows, and finishes the file.
// Returns the exit status: 0 only when the movie was finished.
int record(const QString& path);

} // namespace ScreenRecorder
