#include "app/UiFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QRectF>
#include <algorithm>

namespace {

constexpr int kBodyPixels = 13;

double digitCell(const QFontMetricsF& metrics)
{
    double widest = 0;
    for (char c = '0'; c <= '9'; ++c)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(c)));
    return widest;
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

double measureTabular(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    const double cell = digitCell(metrics);
    double width = 0;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isDigit(text.at(i)))
            continue;
        // Measure the non-digit run as one piece, so kerning inside it is kept.
        if (i > runStart)
            width += metrics.horizontalAdvance(text.mid(runStart, i - runStart));
        if (i < text.size())
            width += cell;
        runStart = i + 1;
    }
    return width;
}

} // namespace

namespace UiFont {

bool install(const QString& family)
{
    // fontconfig answers every family with some font, so ask whether this one is really there.
    if (!QFontDatabase::hasFamily(family))
        return false;
    QFont f(family);
    f.setPixelSize(kBodyPixels);
    QApplication::setFont(f);
    return true;
}

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

double tabularWidth(const QFont& font, const QString& text)
{
    // A changing value is measured several times for each frame that shows it; shaping is the
    // costly part, so the widths in the last font asked are kept.
    thread_local QString lastFont;
    thread_local QHash<QString, double> widths;
    const QString fontKey = font.key();
    if (fontKey != lastFont || widths.size() > 256) {
        lastFont = fontKey;
        widths.clear();
    }
    if (const auto known = widths.constFind(text); known != widths.cend())
        return *known;
    const double width = measureTabular(font, text);
    widths.insert(text, width);
    return width;
}

QString elidedTabular(const QFont& font, const QString& text, double width)
{
    if (tabularWidth(font, text) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    QString cut = text;
    while (!cut.isEmpty() && tabularWidth(font, cut + ellipsis) > width)
        cut.chop(1);
    return cut + ellipsis;
}

void drawTabular(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text)
{
    const QFontMetricsF metrics(painter.font());
    const double cell = digitCell(metrics);
    const double width = tabularWidth(painter.font(), text);
    double x = rect.left();
    if (alignment & Qt::AlignRight)
        x = rect.right() - width;
    else if (alignment & Qt::AlignHCenter)
        x = rect.center().x() - width / 2;
    double baseline = rect.top() + metrics.ascent();
    if (alignment & Qt::AlignBottom)
        baseline = rect.bottom() - metrics.descent();
    else if (alignment & Qt::AlignVCenter)
        baseline = rect.center().y() + (metrics.ascent() - metrics.descent()) / 2;

    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isDigit(text.at(i)))
            continue;
        const QString run = text.mid(runStart, i - runStart);
        if (!run.isEmpty()) {
            painter.drawText(QPointF(x, baseline), run);
            x += metrics.horizontalAdvance(run);
        }
        if (i < text.size()) {
            const QString digit(text.at(i));
            // Each digit sits in the middle of its cell, as a tabular figure does.
            painter.drawText(QPointF(x + (cell - metrics.horizontalAdvance(digit)) / 2, baseline), digit);
            x += cell;
        }
        runStart = i + 1;
    }
}

} // namespace UiFont
