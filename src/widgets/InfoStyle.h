#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

class QLayout;
class QWidget;

// Labels, colours and glyphs shared by the weather and stocks views.
namespace InfoStyle {

// Secondary texts never go fainter than this, so they stay readable over every theme.
constexpr double kMinTextAlpha = 0.6;

QColor white(double alpha);
// White at alpha, raised to the readable minimum.
QColor textWhite(double alpha);
// A label in the UI font at a pixel size, weight and colour, on a transparent ground.
QLabel* label(const QString& text, double pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent);
void setColor(QLabel* label, const QColor& color);
// A label showing a symbol glyph of size px.
QLabel* glyph(const QString& symbol, int px, const QColor& color, QWidget* parent);
void setGlyph(QLabel* label, const QString& symbol, int px, const QColor& color);
// Takes every item out of layout; its widgets leave the tree at once and are deleted later, as
// this may run inside one of their own signals.
void clearLayout(QLayout* layout);
// The colour a weather or interface symbol is drawn in, for symbols that have their own colours.
QColor symbolColor(const QString& symbol);

} // namespace InfoStyle
