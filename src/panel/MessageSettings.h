#pragma once

#include "panel/MessageAnimation.h"

#include <QColor>
#include <QString>
#include <array>
#include <optional>

namespace platform {
class Defaults;
}

// The message the notch scrolls, kept in settings that the message tool writes and the pill
// reads, with the same defaults on both sides.
namespace MessageSettings {

inline const QString kText = QStringLiteral("message_text");
inline const QString kAnimation = QStringLiteral("message_anim");
inline const QString kRed = QStringLiteral("message_r");
inline const QString kGreen = QStringLiteral("message_g");
inline const QString kBlue = QStringLiteral("message_b");

QString text(const platform::Defaults& defaults);
QString animationRaw(const platform::Defaults& defaults);
// The stored animation, wave when the stored text is not one.
MessageAnimation animation(const platform::Defaults& defaults);
// The stored components as an opaque sRGB colour.
QColor color(const platform::Defaults& defaults);
// Stores the colour's red, green and blue (not its opacity); an invalid colour stores orange.
void storeColor(platform::Defaults& defaults, const QColor& color);
// The three stored components as they are (none where a key is unset or holds no number), and
// putting them back so: a colour tried and cancelled leaves the settings as they were.
using StoredColor = std::array<std::optional<double>, 3>;
StoredColor storedColor(const platform::Defaults& defaults);
void restoreColor(platform::Defaults& defaults, const StoredColor& stored);

} // namespace MessageSettings
