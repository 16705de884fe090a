#pragma once

#include <QList>
#include <QString>
#include <optional>

// How the lit dots of a scrolling dot-matrix message move or change.
enum class MessageAnimation { None, Bounce, Wave, Sparkle, Pulse, Rainbow };

namespace MessageAnimations {

// In the order the message tool's picker lists them.
QList<MessageAnimation> allCases();
QString toRaw(MessageAnimation animation);
// Exactly the six raw values, case-sensitive.
std::optional<MessageAnimation> fromRaw(const QString& raw);
// The stored value, or wave when it is not an animation (for example edited by hand).
MessageAnimation fromStored(const QString& raw);

} // namespace MessageAnimations
