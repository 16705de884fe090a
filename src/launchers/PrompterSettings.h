#pragma once

#include <QString>

// The teleprompter's settings, shared by the panel reader and the floating reader.
namespace PrompterSettings {
inline const QString kScript = QStringLiteral("prompter_script");
inline const QString kSpeed = QStringLiteral("prompter_speed");
inline const QString kSize = QStringLiteral("prompter_size");
inline const QString kBackground = QStringLiteral("prompter_bg_opacity");
inline const QString kFloatHeight = QStringLiteral("prompter_float_height");
constexpr double kDefaultSpeed = 40;
constexpr double kDefaultSize = 22;
constexpr double kDefaultBackground = 0.75;
constexpr double kDefaultFloatHeight = 190;
// Posted after every show and hide of the floating reader.
inline const QString kWindowChanged = QStringLiteral("OrvintaPrompterWindowChanged");
} // namespace PrompterSettings
