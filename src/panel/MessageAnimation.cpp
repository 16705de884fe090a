/*
 * Converts animations to and from the strings kept in settings. The strings are written once, in
 * toRaw, and fromRaw finds a match by trying each entry of allCases, so an animation left out of
 * that list could be stored but not read back.
 */
#include "panel/MessageAnimation.h"

namespace MessageAnimations {

QList<MessageAnimation> allCases()
{
    return { MessageAnimation::None, MessageAnimation::Bounce, MessageAnimation::Wave,
        MessageAnimation::Sparkle, MessageAnimation::Pulse, MessageAnimation::Rainbow };
}

QString toRaw(MessageAnimation animation)
{
    switch (animation) {
    case MessageAnimation::None: return "none";
    case MessageAnimation::Bounce: return "bounce";
    case MessageAnimation::Wave: return "wave";
    case MessageAnimation::Sparkle: return "sparkle";
    case MessageAnimation::Pulse: return "pulse";
    case MessageAnimation::Rainbow: return "rainbow";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "wave";
}

std::optional<MessageAnimation> fromRaw(const QString& raw)
{
    for (MessageAnimation a : allCases())
        if (toRaw(a) == raw)
            return a;
    return std::nullopt;
}

MessageAnimation fromStored(const QString& raw)
{
    return fromRaw(raw).value_or(MessageAnimation::Wave);
}

} // namespace MessageAnimations
