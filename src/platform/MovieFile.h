#pragma once

#include <QString>

// QuickTime movies written by the screen recorder.
namespace platform::MovieFile {

// Whether the movie at path holds its index (the "moov" box), which the encoder writes as it
// finishes and without which no player opens the file. Reads only the boxes' headers, never
// blocks on what is not a regular file (that is no finished movie), and may run on any thread.
bool isFinished(const QString& path);

} // namespace platform::MovieFile
