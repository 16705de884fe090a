#include "productivity/NotesLogic.h"

#include "platform/DateFormat.h"
#include "productivity/UnicodeText.h"

#include <algorithm>
#include <cmath>

namespace NotesLogic {

namespace {

using UnicodeText::BlankSet;

// The body's lines, each trimmed of spaces and tabs, blank ones left out.
QStringList lines(const QString& body)
{
    QStringList out;
    qsizetype start = 0;
    const auto take = [&](qsizetype end) {
        const QString line = UnicodeText::trimmed(body.mid(start, end - start), BlankSet::SpacesAndTabs);
        if (!line.isEmpty())
            out << line;
    };
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (UnicodeText::isLineBreak(body.at(i).unicode())) {
            take(i);
            start = i + 1;
        }
    }
    take(body.size());
    return out;
}

} // namespace

QString title(const QString& body)
{
    const QStringList l = lines(body);
    return l.isEmpty() ? QStringLiteral("New note") : UnicodeText::leftCharacters(l.first(), 60);
}

QString preview(const QString& body)
{
    const QStringList l = lines(body);
    return l.size() < 2 ? QString() : UnicodeText::leftCharacters(l.at(1), 80);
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
