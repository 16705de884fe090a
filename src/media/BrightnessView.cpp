/*
 * Fits the general level card to the display: SystemBrightness reads and writes the level, and the
 * sun symbol is the same at each level. The reader answers before it returns.
 */
#include "media/BrightnessView.h"

#include "app/ThemeManager.h"
#include "media/SystemBrightness.h"

BrightnessView::BrightnessView(QWidget* parent)
    : BrightnessView(ThemeManager::shared(), parent)
{
}

BrightnessView::BrightnessView(ThemeManager& themes, QWidget* parent)
    : SystemLevelCard(themes,
        { // The backlight is a local file: read at once.
            [](QObject*, const std::function<void(std::optional<double>)>& answer) { answer(SystemBrightness::get()); },
            &SystemBrightness::set, [](double) { return QStringLiteral("sun.max.fill"); } },
        "Display", "sun.max.fill", kNotice, parent)
{
}
