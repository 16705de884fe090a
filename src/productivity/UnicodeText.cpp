#include "productivity/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace UnicodeText {

namespace {

// Below U+0300 no code point extends a grapheme cluster, so every code unit is its own
// character there (CR LF aside, which the callers treat as one break either way).
bool isSimple(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x300)
            return false;
    }
    return true;
}

icu::UnicodeString alias(const QString& text)
{
    return icu::UnicodeString(false, reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// One character break iterator per thread: making one is costly.
icu::BreakIterator* characters()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(it) : nullptr;
    }();
    return iterator.get();
}

// Calls fn(start, end) for each character of text, in code units.
template <class Fn>
void forEachCharacter(const QString& text, Fn fn)
{
    icu::BreakIterator* it = isSimple(text) ? nullptr : characters();
    if (!it) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!fn(i, i + 1))
                return;
        }
        return;
    }
    const icu::UnicodeString s = alias(text);
    it->setText(s);
    for (int32_t start = it->first(), end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        if (!fn(qsizetype(start), qsizetype(end)))
            break;
    }
    it->setText(icu::UnicodeString());
}

char32_t codePointAt(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}

char32_t codePointBefore(const QString& text, qsizetype end)
{
    const QChar c = text.at(end - 1);
    if (c.isLowSurrogate() && end >= 2 && text.at(end - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(end - 2), c);
    return c.unicode();
}

int width(char32_t c)
{
    return c > 0xFFFF ? 2 : 1;
}

} // namespace

bool isLineBreak(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isBlank(char32_t c, BlankSet set)
{
    const int8_t type = u_charType(UChar32(c));
    if (c == 0x09 || type == U_SPACE_SEPARATOR)
        return true;
    if (set == BlankSet::SpacesAndTabs)
        return false;
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

QString trimmed(const QString& text, BlankSet set)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end) {
        const char32_t c = codePointAt(text, start);
        if (!isBlank(c, set))
            break;
        start += width(c);
    }
    while (end > start) {
        const char32_t c = codePointBefore(text, end);
        if (!isBlank(c, set))
            break;
        end -= width(c);
    }
    return text.mid(start, end - start);
}

QString leftCharacters(const QString& text, int n)
{
    if (n <= 0)
        return {};
    int count = 0;
    qsizetype cut = text.size();
    forEachCharacter(text, [&](qsizetype start, qsizetype) {
        if (count == n) {
            cut = start;
            return false;
        }
        ++count;
        return true;
    });
    return text.left(cut);
}

QString foldForSearch(const QString& text)
{
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return text.toLower();
    icu::UnicodeString s = alias(text);
    s.toLower(icu::Locale::getRoot());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return fromIcu(s);
    const icu::UnicodeString composed = nfc->normalize(s, status);
    return U_SUCCESS(status) ? fromIcu(composed) : fromIcu(s);
}

qint64 wordCount(const QString& text)
{
    qint64 words = 0;
    bool inWord = false;
    forEachCharacter(text, [&](qsizetype start, qsizetype) {
        const bool separator = u_hasBinaryProperty(UChar32(codePointAt(text, start)), UCHAR_WHITE_SPACE);
        if (!separator && !inWord)
            ++words;
        inWord = !separator;
        return true;
    });
    return words;
}

} // namespace UnicodeText
