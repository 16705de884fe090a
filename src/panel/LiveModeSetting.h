#pragma once

#include <QString>

namespace platform {
class Defaults;
}

// The live mode ("live_activity"): what the closed-notch pill shows. Tools pin their own mode
// and unpin it back to "none".
namespace LiveModeSetting {

inline const QString kKey = QStringLiteral("live_activity");
inline const QString kNone = QStringLiteral("none");

QString read(const platform::Defaults& defaults);
// Sets mode, or "none" when mode is already set (never the mode that was there before).
void toggle(platform::Defaults& defaults, const QString& mode);

} // namespace LiveModeSetting
