#pragma once

#include "app/PanelScale.h"

#include <QMap>
#include <QString>

// Reads and writes the panel_scales text: "name=size" entries joined by ";", sorted by display
// name, regular displays left out.
namespace PanelScaleLogic {

QMap<QString, PanelScale> parse(const QString& text);
QString serialize(const QMap<QString, PanelScale>& map);
// The size of one display; regular when the text has no valid entry for exactly this name.
PanelScale scale(const QString& displayName, const QString& text);

} // namespace PanelScaleLogic
