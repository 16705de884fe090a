#pragma once

#include <QRegion>

class QWidget;

namespace platform::x11 {

// Where the window takes pointer events (window coordinates, in Qt's points); elsewhere clicks
// reach what lies below. An empty region lets every click through.
void setInputShape(QWidget* window, const QRegion& region);

} // namespace platform::x11
