#include "platform/Icons.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QSize>

namespace platform::Icons {

QStringList symbols()
{
    static const QStringList list = [] {
        QStringList out;
        QFile file(":/icons/symbols.txt");
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            out << line.section(' ', 0, 0);
        }
        return out;
    }();
    return list;
}

QString resourcePath(const QString& symbol)
{
    return symbols().contains(symbol) ? ":/icons/" + symbol + ".svg" : QString();
}

void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color)
{
    const QString path = resourcePath(symbol);
    if (path.isEmpty())
        return;
    const qreal side = std::min(rect.width(), rect.height());
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    // Draw the glyph into a mask, then tint: the glyphs are single-colour shapes.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawPixmap(square, pixmap(symbol, int(std::ceil(side)), color, dpr), QRectF());
}

QPixmap pixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio)
{
    const int px = std::max(1, int(std::ceil(size * devicePixelRatio)));
    // Views draw the same few glyphs on every paint; reading and drawing the SVG each time is what
    // a repaint would cost most.
    const QString key = QStringLiteral("orvinta.icon:%1:%2:%3:%4").arg(symbol).arg(px).arg(color.rgba()).arg(devicePixelRatio);
    QPixmap out;
    if (QPixmapCache::find(key, &out))
        return out;
    out = QPixmap(px, px);
    out.fill(Qt::transparent);
    const QImage glyph = drawnSvg(resourcePath(symbol), QSize(px, px));
    if (glyph.isNull())
        return out;
    QPainter p(&out);
    p.drawImage(0, 0, glyph);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    p.end();
    out.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, out);
    return out;
}

QIcon icon(const QString& symbol, const QColor& color)
{
    QIcon out;
    for (int size : { 16, 24, 32, 48 })
        out.addPixmap(pixmap(symbol, size, color));
    return out;
}

// Through the image reader's SVG plugin, so the SVG library is loaded with the first glyph drawn
// rather than at every start.
QImage drawnSvg(const QString& path, const QSize& size)
{
    QImageReader reader(path, "svg");
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull())
        return image;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace platform::Icons
