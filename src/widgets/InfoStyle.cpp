/*
 * Builds and recolours plain labels through their palettes and pixmaps, and empties layouts so
 * that a view can be filled again. The label and glyph makers go through the same setters that
 * callers use later, so a new label and an updated one look alike.
 */
#include "widgets/InfoStyle.h"

#include "app/UiFont.h"
#include "platform/Icons.h"

#include <QLayout>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace InfoStyle {

QColor white(double alpha)
{
    QColor c(255, 255, 255);
    c.setAlphaF(float(alpha));
    return c;
}

// An alpha of 0.3 becomes 0.6, while 0.92 stays as it is.
QColor textWhite(double alpha)
{
    return white(std::max(alpha, kMinTextAlpha));
}

void setColor(QLabel* label, const QColor& color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::Window, Qt::transparent);
    label->setPalette(p);
}

QLabel* label(const QString& text, double pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = UiFont::font(int(std::lround(pixelSize)), weight);
    l->setFont(f);
    setColor(l, color);
    return l;
}

void setGlyph(QLabel* label, const QString& symbol, int px, const QColor& color)
{
    label->setPixmap(platform::Icons::pixmap(symbol, px, color, label->devicePixelRatioF()));
}

QLabel* glyph(const QString& symbol, int px, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignCenter);
    setGlyph(l, symbol, px, color);
    return l;
}

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hidden and unparented first, since deleteLater acts only once control is back in the
            // event loop. Deleting the item below does not delete its widget.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

// The first match wins, so the order matters: "cloud.moon.rain.fill" gets the moon's colour, not
// the rain's.
QColor symbolColor(const QString& symbol)
{
    if (symbol.startsWith(QLatin1String("sun")) || symbol.contains(QLatin1String("bolt")))
        return QColor(255, 204, 0);
    if (symbol.contains(QLatin1String("moon")))
        return QColor(235, 235, 200);
    if (symbol.contains(QLatin1String("rain")) || symbol.contains(QLatin1String("drizzle")))
        return QColor(120, 200, 255);
    if (symbol == QLatin1String("cloud.sun.fill"))
        return QColor(255, 220, 120);
    return white(0.92);
}

} // namespace InfoStyle
