/*
 * Maps each capture mode to its stored name, button title, symbol and tool arguments through plain
 * switches without shared state.
 */
#include "capture/CaptureMode.h"

namespace CaptureModes {

QList<CaptureMode> all()
{
    return { CaptureMode::selection, CaptureMode::window, CaptureMode::screen };
}

QString rawValue(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::selection:
        return QStringLiteral("selection");
    case CaptureMode::window:
        return QStringLiteral("window");
    case CaptureMode::screen:
        // Screen leaves the switch for the final return, which also answers a value outside the
        // enum. With no default, compilers can warn when a new mode is not handled.
        break;
    }
    return QStringLiteral("screen");
}

QString title(CaptureMode mode)
{
    // Derived from rawValue(), so changing a raw value changes the button text too.
    const QString raw = rawValue(mode);
    return raw.left(1).toUpper() + raw.mid(1);
}

QString icon(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::selection:
        return QStringLiteral("viewfinder");
    case CaptureMode::window:
        return QStringLiteral("macwindow");
    case CaptureMode::screen:
        break;
    }
    return QStringLiteral("display");
}

QStringList toolArguments(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::selection:
        return { QStringLiteral("-i") };
    case CaptureMode::window:
        return { QStringLiteral("-i"), QStringLiteral("-w") };
    case CaptureMode::screen:
        break;
    }
    return { QStringLiteral("-x") };
}

} // namespace CaptureModes
