#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QPainter;
class QSize;

namespace platform::Icons {

// The symbol names the program draws ("house.fill", "music.note", …), from the icon table.
QStringList symbols();
// The embedded glyph of a symbol (":/icons/<symbol>.svg"); empty when the table lacks it.
QString resourcePath(const QString& symbol);

// The glyph drawn in color into rect, kept square and centred.
void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color);
QPixmap pixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio = 1.0);
QIcon icon(const QString& symbol, const QColor& color);

// An SVG file (a resource path) drawn to fill size; null when it cannot be read.
QImage drawnSvg(const QString& path, const QSize& size);

} // namespace platform::Icons
