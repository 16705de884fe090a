#include "clipboard/ClipLogic.h"

#include <QChar>
#include <QTextBoundaryFinder>
#include <charconv>

namespace ClipLogic {

namespace {

template <class Pred>
QString trimWith(const QString& text, Pred blank)
{
    // Walk code points so characters outside the basic plane are tested whole.
    const QList<uint> points = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = points.size();
    while (begin < end && blank(points[begin]))
        ++begin;
    while (end > begin && blank(points[end - 1]))
        --end;
    if (begin == 0 && end == points.size())
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + begin), end - begin);
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

// The whole piece as a number, sign, fraction and exponent allowed.
std::optional<double> readNumber(const QString& piece)
{
    QByteArray bytes = piece.toUtf8();
    if (bytes.startsWith('+') && !bytes.startsWith("+-"))
        bytes.remove(0, 1);
    if (bytes.isEmpty())
        return std::nullopt;
    double value = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto result = std::from_chars(bytes.constData(), end, value);
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

} // namespace

QList<ClipItem> trimmed(const QList<ClipItem>& items, int max)
{
    if (items.size() <= max)
        return items;
    QList<ClipItem> out = items;
    for (qsizetype i = out.size() - 1; i >= 0 && out.size() > max; --i) {
        if (!out[i].isPinned())
            out.removeAt(i);
    }
    return out;
}

QList<ClipItem> ordered(const QList<ClipItem>& items)
{
    QList<ClipItem> out;
    out.reserve(items.size());
    for (const ClipItem& item : items) {
        if (item.isPinned())
            out << item;
    }
    for (const ClipItem& item : items) {
        if (!item.isPinned())
            out << item;
    }
    return out;
}

QString shortAge(const QDateTime& date, const QDateTime& now)
{
    // Milliseconds divided toward zero give the whole seconds of the age.
    const qint64 age = date.msecsTo(now) / 1000;
    if (age < 60)
        return QStringLiteral("now");
    if (age <= 3599)
        return QString::number(age / 60) + u'm';
    if (age <= 86399)
        return QString::number(age / 3600) + u'h';
    return QString::number(age / 86400) + u'd';
}

std::optional<ClipColor> color(const QString& text)
{
    const QString s = trimWhiteSpace(text).toLower();
    if (s.startsWith(u'#')) {
        QString hex = s.mid(1);
        if (hex.size() == 3)
            hex = QString(hex[0]) + hex[0] + hex[1] + hex[1] + hex[2] + hex[2];
        if (hex.size() != 6 || !std::all_of(hex.begin(), hex.end(), isHexDigit))
            return std::nullopt;
        const uint v = hex.toUInt(nullptr, 16);
        return ClipColor { ((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0 };
    }
    if (s.startsWith(QLatin1String("rgb(")) && s.endsWith(u')') && s.size() >= 5) {
        const QStringList pieces = s.mid(4, s.size() - 5).split(u',', Qt::SkipEmptyParts);
        if (pieces.size() != 3)
            return std::nullopt;
        double channel[3];
        for (int i = 0; i < 3; ++i) {
            const auto value = readNumber(trimSpacesAndTabs(pieces[i]));
            if (!value || !(*value >= 0 && *value <= 255))
                return std::nullopt;
            channel[i] = *value / 255.0;
        }
        return ClipColor { channel[0], channel[1], channel[2] };
    }
    return std::nullopt;
}

bool isSpaceOrTab(char32_t c)
{
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

bool isWhiteSpaceOrLineBreak(char32_t c)
{
    if (isSpaceOrTab(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85)
        return true;
    const auto category = QChar::category(c);
    return category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
}

QString trimSpacesAndTabs(const QString& text)
{
    return trimWith(text, isSpaceOrTab);
}

QString trimWhiteSpace(const QString& text)
{
    return trimWith(text, isWhiteSpaceOrLineBreak);
}

qint64 characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace ClipLogic
