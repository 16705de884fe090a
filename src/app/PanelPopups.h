#pragma once

class QMenu;
class QWidget;

// Menus and pickers' lists of the panel's content are windows of their own, outside the panel's
// scaled scene: they are fitted to the panel as they show.
namespace PanelPopups {

// Gives the pop-up's text, and so its entries, the scale the panel draws its opener at (none for
// a pop-up of anything else).
void scale(QWidget* popup);
// Hangs a menu a button of the panel opens from that button as the panel draws it: below it (or
// above, where the screen ends first), along its left edge, or along its right edge where the
// menu would otherwise reach past the panel's. Other menus stay where they are.
void place(QMenu* menu);

} // namespace PanelPopups
