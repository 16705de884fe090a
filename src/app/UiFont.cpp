#include "app/UiFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QRectF>
#include <QStaticText>
#include <QTransform>
#include <algorithm>
#include <optional>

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

// A value drawn with drawTabular() changes a digit at a time (a running timer's each second):
// its pieces, the digits and the runs between them, are laid out once per font and drawn from
// there, rather than shaped again for every frame.
struct TabularPieces {
    struct Piece {
        QStaticText text;
        double advance = 0;
    };

    explicit TabularPieces(const QFont& font)
        : font(font)
        , metrics(font)
        , cell(digitCell(metrics))
    {
    }

    const Piece& piece(const QString& text)
    {
        auto found = pieces.find(text);
        if (found == pieces.end()) {
            Piece made { QStaticText(text), metrics.horizontalAdvance(text) };
            made.text.setTextFormat(Qt::PlainText);
            made.text.prepare(QTransform(), font);
            found = pieces.insert(text, made);
        }
        return *found;
    }

    QFont font;
    QFontMetricsF metrics;
    double cell;
    QHash<QString, Piece> pieces;
};

// The pieces of the last font drawn in; a value's few dozen distinct pieces at most.
TabularPieces& tabularPieces(const QFont& font)
{
    constexpr qsizetype kMostPieces = 256;
    thread_local std::optional<TabularPieces> last;
    if (!last || last->font != font || last->pieces.size() > kMostPieces)
        last.emplace(font);
    return *last;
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
    thread_local QFont lastFont;
    thread_local QHash<QString, double> widths;
    if (font != lastFont || widths.size() > 256) {
        lastFont = font;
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
    TabularPieces& pieces = tabularPieces(painter.font());
    const QFontMetricsF& metrics = pieces.metrics;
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
    // Static texts are placed by their top.
    const double top = baseline - metrics.ascent();

    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isDigit(text.at(i)))
            continue;
        if (i > runStart) {
            const TabularPieces::Piece& run = pieces.piece(text.mid(runStart, i - runStart));
            painter.drawStaticText(QPointF(x, top), run.text);
            x += run.advance;
        }
        if (i < text.size()) {
            const TabularPieces::Piece& digit = pieces.piece(QString(text.at(i)));
            // Each digit sits in the middle of its cell, as a tabular figure does.
            painter.drawStaticText(QPointF(x + (pieces.cell - digit.advance) / 2, top), digit.text);
            x += pieces.cell;
        }
        runStart = i + 1;
    }
}

} // namespace UiFont
