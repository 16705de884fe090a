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

// What values were measured and drawn in one font. A running timer's value is new each second,
// but its digit cell and the pieces of it (the digits and the runs between them) are not: those
// are shaped once, not for every value.
struct Tabular {
    struct Piece {
        QStaticText text;
        double advance = 0;
    };

    explicit Tabular(const QFont& font)
        : font(font)
        , metrics(font)
        , cell(digitCell(metrics))
    {
    }

    double width(const QString& text)
    {
        if (const auto known = widths.constFind(text); known != widths.cend())
            return *known;
        double width = 0;
        qsizetype runStart = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !isDigit(text.at(i)))
                continue;
            // The non-digit run is measured as one piece, so kerning inside it is kept.
            if (i > runStart)
                width += advance(text.mid(runStart, i - runStart));
            if (i < text.size())
                width += cell;
            runStart = i + 1;
        }
        widths.insert(text, width);
        return width;
    }

    // Measured only: a long text cut to fit asks for many runs that are never drawn.
    double advance(const QString& text)
    {
        auto found = advances.find(text);
        if (found == advances.end())
            found = advances.insert(text, metrics.horizontalAdvance(text));
        return *found;
    }

    const Piece& piece(const QString& text)
    {
        auto found = pieces.find(text);
        if (found == pieces.end()) {
            Piece made { QStaticText(text), advance(text) };
            made.text.setTextFormat(Qt::PlainText);
            made.text.prepare(QTransform(), font);
            found = pieces.insert(text, made);
        }
        return *found;
    }

    // How much is kept before it is started again: a value's few dozen distinct pieces at most.
    bool full() const { return widths.size() + advances.size() + pieces.size() > 256; }

    QFont font;
    QFontMetricsF metrics;
    double cell;
    QHash<QString, double> widths;
    QHash<QString, double> advances;
    QHash<QString, Piece> pieces;
};

// What was kept for the last font asked.
Tabular& tabular(const QFont& font)
{
    thread_local std::optional<Tabular> last;
    if (!last || last->font != font || last->full())
        last.emplace(font);
    return *last;
}

} // namespace

namespace UiFont {

namespace {

// Whether the application's font was chosen yet: asking reads the whole font configuration,
// which a resting pill, drawing no text, never needs.
bool g_chosen = false;

} // namespace

bool install(const QString& family)
{
    g_chosen = true;
    // fontconfig answers every family with some font, so ask whether this one is really there.
    if (!QFontDatabase::hasFamily(family))
        return false;
    QFont f(family);
    f.setPixelSize(kBodyPixels);
    QApplication::setFont(f);
    return true;
}

void ensureInstalled()
{
    if (!g_chosen)
        install();
}

QFont font(int pixelSize, QFont::Weight weight)
{
    ensureInstalled();
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

double tabularWidth(const QFont& font, const QString& text)
{
    return tabular(font).width(text);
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
    Tabular& pieces = tabular(painter.font());
    const QFontMetricsF& metrics = pieces.metrics;
    const double width = pieces.width(text);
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
            const Tabular::Piece& run = pieces.piece(text.mid(runStart, i - runStart));
            painter.drawStaticText(QPointF(x, top), run.text);
            x += run.advance;
        }
        if (i < text.size()) {
            const Tabular::Piece& digit = pieces.piece(QString(text.at(i)));
            // Each digit sits in the middle of its cell, as a tabular figure does.
            painter.drawStaticText(QPointF(x + (pieces.cell - digit.advance) / 2, top), digit.text);
            x += pieces.cell;
        }
        runStart = i + 1;
    }
}

} // namespace UiFont
