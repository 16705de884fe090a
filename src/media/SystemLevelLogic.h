#pragma once

#include <QDateTime>
#include <optional>

// The rules shared by the volume and brightness cards, which show a system level in percent and
// keep it in step with the system without echoing their own writes back.
namespace SystemLevelLogic {

// How long after the user's last accepted write polling leaves the slider alone.
inline constexpr qint64 kHoldMs = 1200;
// Differences of this many percent or less are neither shown nor written.
inline constexpr double kDeadBand = 0.4;

// A scalar for the system: at most 0 gives 0, above 1 gives 1, and a non-number gives 0.
double clamp(double scalar);

// The percent a poll should move the slider to: nothing while the user's hold lasts, when the
// system could not be read, or when it is within the dead band of what is shown.
std::optional<double> syncedPercent(double shownPercent, std::optional<double> systemScalar,
    const QDateTime& lastUserChange, const QDateTime& now);

// Whether a slider value is the user's and must be written: it differs by more than the dead
// band from the system, read as -100 when it cannot be read so a failed read never hides it.
bool isUserChange(double newPercent, std::optional<double> systemScalar);

} // namespace SystemLevelLogic
