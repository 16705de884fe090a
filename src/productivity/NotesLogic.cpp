#include "productivity/NotesLogic.h"

#include "platform/DateFormat.h"
#include "productivity/UnicodeText.h"

#include <QStringView>
#include <algorithm>
#include <cmath>

namespace NotesLogic {

namespace {

using UnicodeText::BlankSet;

bool isLineBlank(QChar c)
{
    // Every blank of this set is a single code unit.
    return UnicodeText::isBlank(c.unicode(), BlankSet::SpacesAndTabs);
}

// The first `length` characters of the line whose text begins at `from` (not a blank), trimmed of
// blanks at its end; `next` becomes the start of the following line, or the body's size when the
// caller needs no more lines. Only as much of the line is read as those characters need, in
// growing steps: a cut moves the character boundaries only at its own end.
QString lineStart(const QString& body, qsizetype from, int length, bool findNext, qsizetype& next)
{
    const qsizetype size = body.size();
    for (qsizetype step = 256;; step *= 2) {
        const qsizetype stop = std::min(size, from + step);
        qsizetype end = from;
        while (end < stop && !UnicodeText::isLineBreak(body.at(end).unicode()))
            ++end;
        if (end < stop || stop == size) {
            // The whole line is in sight.
            next = end < size ? end + 1 : size;
            qsizetype to = end;
            while (to > from && isLineBlank(body.at(to - 1)))
                --to;
            return UnicodeText::leftCharacters(body.mid(from, to - from), length);
        }
        const QString cut = UnicodeText::leftCharacters(body.mid(from, step), length);
        // Ending before the step, and followed on this line by text, it is what trimming keeps.
        const auto rest = QStringView(body).mid(from + cut.size(), step - cut.size());
        if (cut.size() < step && std::any_of(rest.begin(), rest.end(), [](QChar c) { return !isLineBlank(c); })) {
            if (!findNext) {
                next = size;
                return cut;
            }
            next = stop;
            while (next < size && !UnicodeText::isLineBreak(body.at(next).unicode()))
                ++next;
            next = std::min(size, next + 1);
            return cut;
        }
    }
}

// The first `wanted` lines of the body that are not blank once trimmed of spaces and tabs, each
// cut to its first `length` characters. Reading stops there, so a long body costs what its first
// lines do.
QStringList lines(const QString& body, int wanted, int length)
{
    QStringList out;
    qsizetype at = 0;
    while (out.size() < wanted && at < body.size()) {
        if (isLineBlank(body.at(at)) || UnicodeText::isLineBreak(body.at(at).unicode())) {
            ++at;
            continue;
        }
        out << lineStart(body, at, length, out.size() + 1 < wanted, at);
    }
    return out;
}

} // namespace

QString title(const QString& body)
{
    const QStringList l = lines(body, 1, 60);
    return l.isEmpty() ? QStringLiteral("New note") : l.first();
}

QString preview(const QString& body)
{
    const QStringList l = lines(body, 2, 80);
    return l.size() < 2 ? QString() : l.at(1);
}

QStringList searchWords(const QString& query)
{
    return UnicodeText::foldForSearch(query).split(u' ', Qt::SkipEmptyParts);
}

bool matchesWords(const QString& body, const QStringList& words)
{
    if (words.isEmpty())
        return true;
    const QString folded = UnicodeText::foldForSearch(body);
    return std::all_of(words.begin(), words.end(), [&](const QString& w) { return folded.contains(w); });
}

bool matches(const Note& note, const QString& query)
{
    return matchesWords(note.body, searchWords(query));
}

QList<Note> sorted(const QList<Note>& notes)
{
    QList<Note> out = notes;
    std::stable_sort(out.begin(), out.end(), [](const Note& a, const Note& b) { return a.updated > b.updated; });
    return out;
}

QString updatedText(const QDateTime& date, const QDateTime& now, const platform::Calendar& calendar)
{
    const double s = double(date.msecsTo(now)) / 1000.0;
    if (s < 60)
        return QStringLiteral("just now");
    if (s < 3600)
        return QString::number(qint64(std::floor(s / 60))) + QStringLiteral("m ago");
    const QDate day = calendar.dateOf(date);
    const QDate today = calendar.dateOf(now);
    if (day == today)
        return QString::number(qint64(std::floor(s / 3600))) + QStringLiteral("h ago");
    if (day == today.addDays(-1))
        return QStringLiteral("yesterday");
    return platform::DateFormat::format(date, QStringLiteral("d MMM"), QStringLiteral("en_GB"), calendar.timeZone);
}

std::optional<Note> migrated(const QString& title, const QString& content, const QDateTime& now)
{
    const QString t = UnicodeText::trimmed(title, BlankSet::WhiteSpaceAndLineBreaks);
    const QString c = UnicodeText::trimmed(content, BlankSet::WhiteSpaceAndLineBreaks);
    if (t.isEmpty() && c.isEmpty())
        return std::nullopt;
    QString body = t.isEmpty() ? c : c.isEmpty() ? t : t + u'\n' + c;
    return Note { QUuid::createUuid(), body, now };
}

qint64 wordCount(const QString& text)
{
    return UnicodeText::wordCount(text);
}

} // namespace NotesLogic
