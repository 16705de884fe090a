#include "settings/DisplayPictureLogic.h"

#include <algorithm>

namespace DisplayPictureLogic {

Picture picture(const QList<QRectF>& frames)
{
    Picture p;
    for (const QRectF& f : frames)
        p.bounds = p.bounds.isNull() ? f : p.bounds.united(f);
    const double top = p.bounds.y() + p.bounds.height();
    p.scale = std::min(kMaxWidth / std::max(1.0, p.bounds.width()), kMaxHeight / std::max(1.0, p.bounds.height()));
    p.size = QSizeF(p.bounds.width() * p.scale, p.bounds.height() * p.scale + kNameRoom);
    for (const QRectF& f : frames) {
        p.tiles << QRectF((f.x() - p.bounds.x()) * p.scale, (top - (f.y() + f.height())) * p.scale,
            f.width() * p.scale, f.height() * p.scale + kNameRoom);
    }
    return p;
}

bool selected(const QString& displayChoice, const QString& name, bool isAutomaticScreen)
{
    if (displayChoice == QLatin1String("auto"))
        return isAutomaticScreen;
    return displayChoice == name;
}

} // namespace DisplayPictureLogic
