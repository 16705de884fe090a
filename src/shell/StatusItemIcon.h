#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The status item's icon: the glyph drawn in one colour at the size the tray asks for, when it
// asks. Without a tray nothing is drawn, and the glyph's vector renderer is never started.
namespace StatusItemIcon {

QIcon make(const QString& symbol, const QColor& color);

} // namespace StatusItemIcon
