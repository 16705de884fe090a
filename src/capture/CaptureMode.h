#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a screenshot covers; in the order of the capture tab's buttons.
enum class CaptureMode { selection, window, screen };

namespace CaptureModes {

QList<CaptureMode> all();
// "selection", "window", "screen".
QString rawValue(CaptureMode mode);
// The button title: the raw value with a capital first letter.
QString title(CaptureMode mode);
// The symbol name of the mode's button.
QString icon(CaptureMode mode);
// The capture tool's arguments for the mode, before the target.
QStringList toolArguments(CaptureMode mode);

} // namespace CaptureModes
