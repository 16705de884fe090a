#pragma once

#include "capture/CaptureMode.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <optional>

// Rules of the capture tool's command line and of capture file names. Pure functions.
namespace CaptureLogic {

// The tool's arguments: the mode's own, then the target path; without a path "-c" goes in front
// (copy to the clipboard).
QStringList arguments(CaptureMode mode, const std::optional<QString>& savingTo);
// The recording's arguments: video, no sounds, then the target.
QStringList recordingArguments(const QString& path);
// "<prefix> yyyy-MM-dd at HH.mm.ss.<ext>", the time in zone.
QString fileName(const QString& prefix, const QString& ext, const QDateTime& date,
    const QTimeZone& zone = QTimeZone::systemTimeZone());
// name, or the first of "<base> (2).<ext>", "<base> (3).<ext>"… that taken says is free, so a
// capture never replaces a file.
QString freeName(const QString& name, const std::function<bool(const QString&)>& taken);

// The recording clock: whole minutes (not capped at 59), a colon, two-digit seconds ("12:30").
QString clockText(int seconds);
// A movie, by its name: ".mov" in any case.
bool isMovie(const QString& path);

} // namespace CaptureLogic
