#pragma once

#include "panel/MessageAnimation.h"

#include <QColor>
#include <QString>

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

} // namespace MessageSettings
