#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The clickable picture of the connected displays on the display page: the arrangement scaled
// to fit 300 by 110 points, with 18 points under each display for its name.
namespace DisplayPictureLogic {

inline constexpr double kMaxWidth = 300;
inline constexpr double kMaxHeight = 110;
inline constexpr double kNameRoom = 18;

struct Picture {
    // The union of the frames (y-up); the zero rectangle without screens.
    QRectF bounds;
    double scale = 0;
    // The whole picture, name room included.
    QSizeF size;
    // One rectangle per frame, in the picture's y-down points, name room included.
    QList<QRectF> tiles;
};

// frames: the displays' frames in y-up global points (x, y the lower-left corner), in the
// system's order.
Picture picture(const QList<QRectF>& frames);

// A tile is highlighted for the automatic choice when it is the screen the overlay picks,
// otherwise when the chosen name is its name.
bool selected(const QString& displayChoice, const QString& name, bool isAutomaticScreen);

} // namespace DisplayPictureLogic
