#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// An entry point of one of the program's own modules (a camera, the sound output), looked up in
// fileName beside the program, or where loadModuleFrom last put it. Null when it cannot be
// loaded; then whyNot, when given, says why. A loaded module stays loaded: the objects it makes
// run its code.
QFunctionPointer moduleEntry(const QString& fileName, const char* entry, QString* whyNot = nullptr);

// Loads the module named fileName from path instead of from beside the program, for code that
// runs away from the program's folder (the tests); an empty path goes back to the folder. Returns
// the path it replaces. Only code can choose: nothing the program is started with can make it
// load another file.
QString loadModuleFrom(const QString& fileName, const QString& path);

} // namespace platform
