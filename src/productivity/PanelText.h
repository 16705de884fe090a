#pragma once

#include <QColor>

class QWidget;

namespace PanelText {

// White text on the panel's dark surface, with see-through backgrounds for fields, lists and
// scroll areas, set on w's palette so every child inherits it.
void apply(QWidget* w);
// Text drawn in color on w (labels, check boxes).
void setColor(QWidget* w, const QColor& color);

} // namespace PanelText
