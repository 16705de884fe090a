/*
 * Holds the rules of the to-do list as free functions: which items stay, their display order, how
 * typed text becomes a title and a star, and the summary line. Each returns a new value and leaves
 * its input alone, so the caller has to store the result.
 */
#include "productivity/TodoLogic.h"

#include "platform/DistantPast.h"
#include "productivity/UnicodeText.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace TodoLogic {

namespace {
constexpr qint64 kKeepDoneMs = 604800LL * 1000;
}

QList<TodoItem> pruned(const QList<TodoItem>& items, const QDateTime& now)
{
    QList<TodoItem> out;
    for (const TodoItem& item : items) {
        // Open items and done ones without a finish time get age 0 and stay, as does a finish time
        // later than now, whose age is negative. At exactly 604800000 ms, seven days, an item
        // goes.
        const qint64 ageMs = item.done && item.finished ? item.finished->msecsTo(now) : 0;
        if (ageMs < kKeepDoneMs)
            out.append(item);
    }
    return out;
}

QList<TodoItem> ordered(const QList<TodoItem>& items)
{
    QList<TodoItem> out;
    out.reserve(items.size());
    // The done items' finish times as numbers, read once: a sort comparing the dates themselves
    // would make two of them for each comparison.
    std::vector<std::pair<qint64, qsizetype>> done;
    const qint64 missing = platform::distantPast().toMSecsSinceEpoch();
    for (const TodoItem& item : items) {
        if (!item.done && item.starred)
            out.append(item);
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        const TodoItem& item = items.at(i);
        if (!item.done && !item.starred)
            out.append(item);
        else if (item.done)
            done.emplace_back(item.finished ? item.finished->toMSecsSinceEpoch() : missing, i);
    }
    // Latest finish first; being stable, it keeps the input order for equal times, so times 5, 9,
    // 5 come out as indexes 1, 0, 2.
    std::stable_sort(done.begin(), done.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [finished, index] : done)
        out.append(items.at(index));
    return out;
}

std::optional<Parsed> parse(const QString& raw)
{
    using UnicodeText::BlankSet;
    QString text = UnicodeText::trimmed(raw, BlankSet::WhiteSpaceAndLineBreaks);
    bool starred = false;
    // A "!" carrying a combining mark is another character, not the star mark.
    if (UnicodeText::leftCharacters(text, 1) == QStringLiteral("!")) {
        text.remove(0, 1);
        starred = true;
    } else if (text.endsWith(u'!')) {
        // Just one mark is taken, the leading one first: "!milk!" becomes a starred "milk!".
        text.chop(1);
        starred = true;
    }
    if (starred)
        text = UnicodeText::trimmed(text, BlankSet::SpacesAndTabs);
    // Checked after the mark is gone, so a lone "!" gives none.
    if (text.isEmpty())
        return std::nullopt;
    // Cut last, so the mark and the blanks around it use up none of the 200 characters.
    return Parsed { UnicodeText::leftCharacters(text, 200), starred };
}

QString summary(const QList<TodoItem>& items)
{
    if (items.isEmpty())
        return QStringLiteral("Nothing on the list");
    const auto open = std::count_if(items.begin(), items.end(), [](const TodoItem& i) { return !i.done; });
    if (open == 0)
        return QStringLiteral("All done");
    return QString::number(open) + QStringLiteral(" to do");
}

} // namespace TodoLogic
