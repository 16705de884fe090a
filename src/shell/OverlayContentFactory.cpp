#include "shell/OverlayContentFactory.h"

#include "shell/ContentView.h"
#include "shell/NotchPillView.h"

namespace OverlayContent {

QWidget* makePanelContent(ThemeManager&, QWidget* parent)
{
    return new ContentView(parent);
}

NotchPillView* makePill(double notchWidth, double height, bool hasHardwareNotch, ThemeManager&, QWidget* parent)
{
    return new NotchPillView(notchWidth, height, hasHardwareNotch, parent);
}

} // namespace OverlayContent
