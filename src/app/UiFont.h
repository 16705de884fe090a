#pragma once

#include <QFont>
#include <QString>
#include <Qt>

class QPainter;
class QRectF;

// The panel's typeface: Inter when it is installed, the system's default otherwise. Texts that
// count (clocks, timers, progress times, prices) draw their digits at one common width so they
// do not jitter as the value changes.
namespace UiFont {

// The family every view draws in.
inline const QString kFamily = QStringLiteral("Inter");

// Makes the UI font the application's font (13 px) when the family is installed and answers
// whether it did; when it is missing, the application keeps the system's default font.
bool install(const QString& family = kFamily);
// Installs the UI font unless a font was installed before: called where text is first laid out.
void ensureInstalled();
// The application's UI font at a pixel size and weight.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

// Width of text drawn with drawTabular(): every digit takes the widest digit's advance.
double tabularWidth(const QFont& font, const QString& text);
// text cut with an ellipsis so that its tabular width fits in width.
QString elidedTabular(const QFont& font, const QString& text, double width);
// Draws one line of text in the painter's font and pen with tabular digits, aligned in rect
// (horizontal and vertical alignment flags).
void drawTabular(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text);

} // namespace UiFont
