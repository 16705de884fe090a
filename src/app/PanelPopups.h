#pragma once

class QWidget;

// Menus and pickers' lists of the panel's content are windows of their own, outside the panel's
// scaled scene: they are fitted to the panel as they show.
namespace PanelPopups {

// Gives the pop-up's text, and so its entries, the scale the panel draws its opener at (none for
// a pop-up of anything else).
void scale(QWidget* popup);

} // namespace PanelPopups
