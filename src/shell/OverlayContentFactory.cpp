#include "shell/OverlayContentFactory.h"

#include "app/UiFont.h"
#include "shell/ContentView.h"
#include "shell/NotchPillView.h"

namespace OverlayContent {

QWidget* makePanelContent(ThemeManager&, QWidget* parent)
{
    // The panel's views take the UI font as they are built.
    UiFont::ensureInstalled();
    return new ContentView(parent);
}

NotchPillView* makePill(double notchWidth, double height, bool hasHardwareNotch, ThemeManager&, QWidget* parent)
{
    return new NotchPillView(notchWidth, height, hasHardwareNotch, parent);
}

} // namespace OverlayContent
