#include "shell/OverlayContentFactory.h"

#include "shell/OverlayPlaceholders.h"

namespace OverlayContent {

QWidget* makePanelContent(ThemeManager&, QWidget* parent)
{
    return new PanelPlaceholderView(parent);
}

QWidget* makePill(double notchWidth, double height, bool, ThemeManager&, QWidget* parent)
{
    return new PillPlaceholderView(notchWidth, height, parent);
}

} // namespace OverlayContent
