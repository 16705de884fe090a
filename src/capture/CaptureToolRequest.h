#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the capture helper is asked to do, read from its argument list: "-x path" (the screen),
// "-i path" (a dragged selection), "-i -w path" (a clicked window), each with "-c" in front and no
// path to copy instead of saving, or "-v -x path" (a recording until Ctrl+C).
struct CaptureToolRequest {
    enum class Kind { screen, selection, window, recording };
    Kind kind = Kind::screen;
    bool copy = false;
    // Where the PNG or movie goes; empty when copying.
    QString path;

    // None for anything else, such as a stray option or a missing path.
    static std::optional<CaptureToolRequest> parse(const QStringList& arguments);
};
