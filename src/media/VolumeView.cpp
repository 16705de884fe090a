/*
 * Supplies SystemLevelCard with the SystemVolume functions, the icon rule and the texts; polling,
 * writing and switching to the notice happen in the base class.
 */
#include "media/VolumeView.h"

#include "app/ThemeManager.h"
#include "media/SystemVolume.h"

VolumeView::VolumeView(QWidget* parent)
    : VolumeView(ThemeManager::shared(), parent)
{
}

VolumeView::VolumeView(ThemeManager& themes, QWidget* parent)
    : SystemLevelCard(themes, { &SystemVolume::read, &SystemVolume::write, &VolumeView::iconFor, &SystemVolume::lastKnown },
        "Sound", "speaker.slash.fill", kNotice, parent)
{
}

QString VolumeView::iconFor(double percent)
{
    return percent < 1 ? "speaker.slash.fill" : "speaker.wave.3.fill";
}
