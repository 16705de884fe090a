#pragma once

class NotchPillView;
class QWidget;
class ThemeManager;

// The views the overlay windows host: the panel's root view and the closed-notch pill.
namespace OverlayContent {

QWidget* makePanelContent(ThemeManager& theme, QWidget* parent);
NotchPillView* makePill(double notchWidth, double height, bool hasHardwareNotch, ThemeManager& theme, QWidget* parent);

} // namespace OverlayContent
