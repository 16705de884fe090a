#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// An entry point of one of the program's own modules (a camera, the sound output), looked up in
// the file that the environment variable envVar names or else in fileName beside the program.
// Null when neither can be loaded; then whyNot, when given, says why. A loaded module stays
// loaded: the objects it makes run its code.
QFunctionPointer moduleEntry(const char* envVar, const QString& fileName, const char* entry, QString* whyNot = nullptr);

} // namespace platform
