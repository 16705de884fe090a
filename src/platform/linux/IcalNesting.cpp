#include "platform/linux/IcalNesting.h"

#include <algorithm>

namespace platform::Ical {

namespace {

// How the calendar library cuts its text into lines: it reads up to the first NUL; a line feed
// ends a line, unless a space or tab follows (a folded line goes on); once no line feed follows,
// a carriage return ends a line too, and so may any place in a long line, which it reads in
// pieces of a few dozen bytes. Newer releases drop a line as long as this whole.
constexpr qsizetype kLongestLine = 8192;

bool isLetter(char c, char upper)
{
    return c == upper || c == char(upper - 'A' + 'a');
}

bool folds(char c)
{
    return c == '\r' || c == '\n' || c == ' ' || c == '\t';
}

// Whether a component may begin at `at`, read leniently: "BEGIN" in any case, its letters
// perhaps split by folded line ends, then any blanks and the ':' or ';' that ends a name.
bool mayBegin(QByteArrayView text, qsizetype at)
{
    static constexpr char kWord[] = "BEGIN";
    qsizetype i = at;
    for (int k = 0; k < 5; ++k) {
        while (k > 0 && i < text.size() && folds(text[i]))
            ++i;
        if (i >= text.size() || !isLetter(text[i], kWord[k]))
            return false;
        ++i;
    }
    while (i < text.size() && uchar(text[i]) <= ' ')
        ++i;
    return i < text.size() && (text[i] == ':' || text[i] == ';');
}

// Whether a component surely ends at `at`, where a line surely begins: "END" in any case and at
// once a ':' or ';', on a line short enough to be read. returnEnds: a carriage return ends lines
// here.
bool mustEnd(QByteArrayView text, qsizetype at, bool returnEnds)
{
    if (text.size() - at < 4 || !isLetter(text[at], 'E') || !isLetter(text[at + 1], 'N') || !isLetter(text[at + 2], 'D')
        || (text[at + 3] != ':' && text[at + 3] != ';'))
        return false;
    // The line's bytes, folds and all, are at least as many as the line the library reads.
    for (qsizetype i = at + 4; i < text.size() && i - at < kLongestLine; ++i) {
        const bool lineEnd = text[i] == '\n' || (returnEnds && text[i] == '\r');
        if (lineEnd && (i + 1 == text.size() || (text[i + 1] != ' ' && text[i + 1] != '\t')))
            return true;
    }
    return text.size() - at < kLongestLine;
}

} // namespace

int nestingDepth(QByteArrayView text)
{
    if (const qsizetype nul = text.indexOf('\0'); nul >= 0)
        text = text.first(nul);
    const qsizetype first = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // Past the last line feed, the library ends lines at carriage returns and in long lines.
    const qsizetype lastFeed = text.lastIndexOf('\n');
    int depth = 0;
    int deepest = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char before = at > 0 ? text[at - 1] : '\0';
        const bool inTail = at > lastFeed;
        const bool lineStart = at == first || before == '\n' || (inTail && before == '\r');
        if (!lineStart && !inTail && at != 0 && before != '\r')
            continue;
        if (mayBegin(text, at))
            deepest = std::max(deepest, ++depth);
        else if (lineStart && depth > 0 && mustEnd(text, at, inTail))
            --depth;
    }
    return deepest;
}

} // namespace platform::Ical
