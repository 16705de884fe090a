/*
 * Reads and writes the scrolling message's text, animation and colour as separate settings keys,
 * substituting a default where a key gives no value. The colour has two ways out: color() yields
 * something drawable, while storedColor() and restoreColor() carry the raw state for undoing a
 * change.
 */
#include "panel/MessageSettings.h"

#include "platform/Defaults.h"

namespace MessageSettings {

namespace {
// The desktop's usual orange, used when a picked colour has no RGB form.
const QColor kFallback = QColor::fromRgbF(1.0f, 0.584f, 0.0f);
}

QString text(const platform::Defaults& defaults)
{
    return defaults.stringValue(kText, QStringLiteral("Ship it"));
}

QString animationRaw(const platform::Defaults& defaults)
{
    return defaults.stringValue(kAnimation, QStringLiteral("wave"));
}

MessageAnimation animation(const platform::Defaults& defaults)
{
    return MessageAnimations::fromStored(animationRaw(defaults));
}

QColor color(const platform::Defaults& defaults)
{
    // Components outside 0…1 (edited by hand) are clamped: QColor has no wider range.
    auto component = [&](const QString& key, double fallback) {
        return float(std::clamp(defaults.doubleValue(key, fallback), 0.0, 1.0));
    };
    // Each component falls back on its own, so a lone stored red of 0 gives (0, 0.6, 0.2).
    return QColor::fromRgbF(component(kRed, 1.0), component(kGreen, 0.6), component(kBlue, 0.2));
}

void storeColor(platform::Defaults& defaults, const QColor& color)
{
    // Converted first, so that a colour picked as HSV, say, is stored by its RGB components.
    const QColor rgb = color.isValid() ? color.toRgb() : kFallback;
    defaults.setDouble(kRed, rgb.redF());
    defaults.setDouble(kGreen, rgb.greenF());
    defaults.setDouble(kBlue, rgb.blueF());
}

StoredColor storedColor(const platform::Defaults& defaults)
{
    // Read without fallback or clamping, so an unset key stays distinguishable and a stored 1.7
    // comes back as 1.7.
    return { defaults.doubleValue(kRed), defaults.doubleValue(kGreen), defaults.doubleValue(kBlue) };
}

void restoreColor(platform::Defaults& defaults, const StoredColor& stored)
{
    const std::array<QString, 3> keys { kRed, kGreen, kBlue };
    for (size_t i = 0; i < keys.size(); ++i) {
        // An unset key is removed again; writing the default instead would leave it set.
        if (stored[i])
            defaults.setDouble(keys[i], *stored[i]);
        else
            defaults.remove(keys[i]);
    }
}

} // namespace MessageSettings
