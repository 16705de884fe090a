#pragma once

#include <QString>

namespace ScreenRecorder {

inline constexpr unsigned kEncoderGraceSeconds = 10;

// Records the X screen into a QuickTime movie (H.264) at path through ffmpeg until this process
// gets SIGINT or SIGTERM; ffmpeg gets one SIGINT, whatever follows, and finishes the file. An
// encoder that has not ended kEncoderGraceSeconds after it was asked is killed, so neither it nor
// this helper runs on for good. Returns the exit status: 0 only when the movie was finished.
int record(const QString& path);

} // namespace ScreenRecorder
